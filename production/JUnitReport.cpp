/*
 * Turns a finished run into one XML document in memory. JUnitXml() walks the outcomes twice: first
 * to count failures and errors, because the suite's attributes must be written before its cases,
 * then to write a test case for each. Both passes ask verdictOf(), so the counts agree with the
 * elements that follow. The helpers share one QXmlStreamWriter and each closes what it opens, so
 * the order of the calls is the order of the document.
 */
#include "production/JUnitReport.h"

#include "platform/signals/SignalNames.h"

#include <QXmlStreamWriter>

namespace {

// Seconds with three decimals and a point whatever the user's locale: 1234 ms becomes 1.234 and 30
// ms becomes 0.030.
QString timeAttribute(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 3);
}

// Failure and Error each have their own element in a case and their own count in the suite's
// attributes.
enum class TVerdict { Passed, Failure, Error };

// Success is asked first, so an outcome that succeeded passes even when it still has a cause to
// tell. Tried() stands before Last(), so that no last attempt is asked of a target that was not
// tried.
TVerdict verdictOf(const TTargetOutcome &outcome)
{
    if (outcome.Succeeded())
        return TVerdict::Passed;
    if (!outcome.Tried() || outcome.Last().Class == TExitClass::Interrupted)
        return TVerdict::Error;
    return TVerdict::Failure;
}

// What a record keeper needs beside the verdict: the file as it was, and every attempt.
QString details(const TTargetOutcome &outcome)
{
    QStringList lines{QStringLiteral("file: %1").arg(outcome.Input.Path)};
    if (!outcome.Input.Sha256.isEmpty())
        lines << QStringLiteral("sha256: %1").arg(outcome.Input.Sha256);
    for (qsizetype k = 0; k < outcome.Attempts.size(); ++k) {
        const TAttemptOutcome &attempt = outcome.Attempts[k];
        // Empty for a successful attempt, whose line then ends after the byte count.
        const QString step = attempt.Class == TExitClass::Success ? QString()
                                 : QStringLiteral(" at %1: %2").arg(StageName(attempt.Stage, outcome.Command), attempt.Cause());
        // One arg() call with all the values fills the markers in a single pass, so a cause that
        // happens to contain text like %1 is left as it is.
        lines << QStringLiteral("attempt %1: %2, %3 bytes acknowledged%4")
                     .arg(QString::number(k + 1), AttemptResult(attempt, outcome.Command),
                          QString::number(attempt.BytesAcknowledged), step);
    }
    return lines.join(QLatin1Char('\n'));
}

// An attribute goes to the element opened last, so a property's name and value must follow its
// writeEmptyElement() directly. The callers pass at least one entry, so no empty list is written.
void writeProperties(QXmlStreamWriter &xml, const QList<std::pair<QString, QString>> &properties)
{
    xml.writeStartElement(QStringLiteral("properties"));
    for (const auto &[name, value] : properties) {
        xml.writeEmptyElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("value"), value);
    }
    xml.writeEndElement();
}

// Who signed the target's file, for a record keeper's tools.
void writeSignature(QXmlStreamWriter &xml, const TTargetOutcome &outcome)
{
    const std::optional<TReleaseSignature> &signature = outcome.Input.Signature;
    if (!signature)
        return;
    QList<std::pair<QString, QString>> properties{{QStringLiteral("signature"), SignatureStatusName(signature->Status)}};
    if (!signature->KeyId.isEmpty())
        properties << std::pair{QStringLiteral("signature.keyId"), signature->KeyId};
    if (!signature->KeyComment.isEmpty())
        properties << std::pair{QStringLiteral("signature.keyComment"), signature->KeyComment};
    // The comment is reported only when IsTrusted() holds; for any other status a reader gets the
    // status and what is known of the key.
    if (signature->IsTrusted())
        properties << std::pair{QStringLiteral("signature.trustedComment"), signature->TrustedComment};
    writeProperties(xml, properties);
}

void writeTestCase(QXmlStreamWriter &xml, const TRunPlan &plan, const TTargetOutcome &outcome)
{
    const QString port = outcome.Target.Port.Text();
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("%1 module %2").arg(port, QString::number(outcome.Target.Module)));
    xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("korvex-cli.%1.%2").arg(RunCommandName(plan.Command), port));
    xml.writeAttribute(QStringLiteral("time"), timeAttribute(outcome.Milliseconds()));
    // The attributes of the test case must all be written by now: once this opens a child element,
    // the writer can add none to the parent.
    writeSignature(xml, outcome);
    switch (verdictOf(outcome)) {
    case TVerdict::Passed:
        if (!outcome.Cause().isEmpty())   // the journal's record of the write stayed
            xml.writeTextElement(QStringLiteral("system-err"), outcome.Cause());
        break;
    case TVerdict::Failure:
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("type"), outcome.StepName());
        xml.writeAttribute(QStringLiteral("message"), outcome.Cause());
        xml.writeCharacters(details(outcome));
        xml.writeEndElement();
        break;
    case TVerdict::Error:
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("type"), outcome.Result());
        // A target that was not tried has no step to name, so its message is the bare cause.
        xml.writeAttribute(QStringLiteral("message"), outcome.Tried() ? QStringLiteral("%1: %2").arg(outcome.StepName(), outcome.Cause())
                                                                      : outcome.Cause());
        xml.writeCharacters(details(outcome));
        xml.writeEndElement();
        break;
    }
    xml.writeEndElement();
}

void writeRunProperties(QXmlStreamWriter &xml, const TRunPlan &plan, const TRunRecord &run)
{
    QList<std::pair<QString, QString>> properties{
        {QStringLiteral("user"), run.User},
        {QStringLiteral("started"), IsoTimeWithOffset(run.Started)},
        {QStringLiteral("ended"), IsoTimeWithOffset(run.Ended)},
        {QStringLiteral("commandLine"), run.CommandLineText()},
        {QStringLiteral("edition"), RunEditionName(plan.Edition)},
        {QStringLiteral("verify"), plan.Verify ? QStringLiteral("true") : QStringLiteral("false")}};
    // Zero means that no signal stopped the run; the property is then left out.
    if (run.Signal != 0)
        properties << std::pair{QStringLiteral("interrupted"), SignalName(run.Signal)};
    writeProperties(xml, properties);
}

} // namespace

// An empty list of outcomes still gives a complete document, with tests, failures and errors at 0.
// If the clock was set back so that Ended lies before Started, the suite's time is 0.000 and not
// negative.
QByteArray JUnitXml(const TRunPlan &plan, const TRunRecord &run, const QList<TTargetOutcome> &outcomes)
{
    int failures = 0, errors = 0;
    for (const TTargetOutcome &outcome : outcomes) {
        // A comparison adds 0 or 1. With one target passed, one failed at a step and one not
        // tried, the suite says tests 3, failures 1, errors 1.
        failures += verdictOf(outcome) == TVerdict::Failure;
        errors += verdictOf(outcome) == TVerdict::Error;
    }
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("korvex-cli %1").arg(RunCommandName(plan.Command)));
    xml.writeAttribute(QStringLiteral("package"), QStringLiteral("korvex-cli"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
    // The schema's timestamp has no zone: the station's local time, as Ant writes it.
    xml.writeAttribute(QStringLiteral("timestamp"), run.Started.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.writeAttribute(QStringLiteral("hostname"), run.Host.isEmpty() ? QStringLiteral("localhost") : run.Host);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(outcomes.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    // The lines run side by side: the suite took the run's time, not the sum of its cases'.
    xml.writeAttribute(QStringLiteral("time"), timeAttribute(qMax(qint64(0), run.Started.msecsTo(run.Ended))));
    writeRunProperties(xml, plan, run);
    for (const TTargetOutcome &outcome : outcomes)
        writeTestCase(xml, plan, outcome);
    // The schema wants both elements at the end of the suite, after the cases, even with nothing
    // in them.
    xml.writeTextElement(QStringLiteral("system-out"), QString());
    xml.writeTextElement(QStringLiteral("system-err"), QString());
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}
