/*
 * Gathers a plan's targets into lines and turns its edition and command into the link and names a
 * run uses. Command names go both ways through one switch, so a name written to a report reads
 * back as the same command.
 */
#include "production/RunPlan.h"

#include "editions/Korvex/KorvexLink.h"
#include "editions/Korvex2013/Link2013.h"

void AddLineTarget(QList<TLineModules> &lines, const TNamedLine &port, int module)
{
    auto line = std::find_if(lines.begin(), lines.end(), [&port](const TLineModules &known) { return known.Port == port; });
    // A new line goes last, so lines keep the order in which they were first named: COM7 0, COM8
    // 0, COM7 1, COM7 0 gives COM7 {0, 1}, then COM8 {0}.
    if (line == lines.end())
        line = lines.insert(lines.end(), {port, {}});
    if (!line->Modules.contains(module))
        line->Modules << module;
}

TEditionLink RunEditionLink(TRunEdition edition)
{
    return edition == TRunEdition::Korvex2013 ? Korvex2013Link() : KorvexLink();
}

QString RunEditionName(TRunEdition edition)
{
    return edition == TRunEdition::Korvex2013 ? QStringLiteral("2013") : QStringLiteral("2022");
}

QString RunCommandName(TRunCommand command)
{
    switch (command) {
    case TRunCommand::WriteApplication: return QStringLiteral("write-app");
    case TRunCommand::ReadData: return QStringLiteral("read-data");
    case TRunCommand::WriteData: return QStringLiteral("write-data");
    case TRunCommand::Info: return QStringLiteral("info");
    case TRunCommand::Forget: return QStringLiteral("forget");
    case TRunCommand::Keys: return QStringLiteral("keys");
    }
    return {};
}

std::optional<TRunCommand> RunCommandNamed(const QString &name)
{
    // A new command must join this list as well as the switch, or its name is never recognised.
    for (TRunCommand c : {TRunCommand::WriteApplication, TRunCommand::ReadData, TRunCommand::WriteData, TRunCommand::Info,
                          TRunCommand::Forget, TRunCommand::Keys})
        if (RunCommandName(c) == name)
            return c;
    return std::nullopt;
}
