#include "platform/widgets/UserDialogs.h"

#include "platform/widgets/FocusReturn.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <atomic>

namespace {

// "Description|*.a;*.b|..." pairs become Qt's "Description (*.a *.b);;..." entries. A
// description that already ends in its patterns keeps its own wording.
QString QtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(%1)").arg(patterns);
        entries << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
    }
    return entries.join(QStringLiteral(";;"));
}

QPointer<QWidget> &Owner()
{
    static QPointer<QWidget> owner;
    return owner;
}

QWidget *DialogParent()
{
    return Owner() ? Owner().data() : QApplication::activeWindow();
}

QList<QPointer<QDialog>> &OpenDialogs()
{
    static QList<QPointer<QDialog>> dialogs;
    return dialogs;
}

// Runs `dialog` modally, known to CancelOpenDialogs while it waits; then the window it was
// opened over takes the focus back, to the control that opened it.
int Answer(QDialog &dialog)
{
    const QPointer<QWidget> opener = QApplication::focusWidget();
    const QPointer<QWidget> window = dialog.parentWidget();
    OpenDialogs().append(&dialog);
    const int answer = dialog.exec();
    OpenDialogs().removeAll(&dialog);
    ReturnFocus(window, opener);
    return answer;
}

class TQtUserDialogs : public IUserDialogs {
public:
    std::optional<QString> OpenFileName(const QString &filter, const QString &defaultSuffix) override
    {
        // An open dialog that takes any name: the plain open mode would refuse a file that is
        // still to be created, such as the destination of a data-segment read.
        QFileDialog dialog(DialogParent());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QtNameFilters(filter));
        dialog.setDefaultSuffix(defaultSuffix);
        if (Answer(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    void ShowMessage(const QString &text, const QString &informativeText) override
    {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, DialogParent());
        box.setInformativeText(informativeText);
        Answer(box);
    }

    bool Confirm(const QString &question) override
    {
        // No is the default, so a stray Enter never overwrites anything.
        QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), question,
                        QMessageBox::Yes | QMessageBox::No, DialogParent());
        box.setDefaultButton(QMessageBox::No);
        return Answer(box) == QMessageBox::Yes;
    }
};

std::shared_ptr<IUserDialogs> &Installed()
{
    static std::shared_ptr<IUserDialogs> dialogs;
    return dialogs;
}

// What a program asked to end sees in place of the user.
class TNobodyAsked : public IUserDialogs {
public:
    std::optional<QString> OpenFileName(const QString &, const QString &) override { return std::nullopt; }
    void ShowMessage(const QString &, const QString &) override {}
    bool Confirm(const QString &) override { return false; }
};

std::atomic<bool> AskingStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stops the asking");

} // namespace

std::shared_ptr<IUserDialogs> UserDialogs()
{
    if (AskingStopped.load()) {
        static const auto nobody = std::make_shared<TNobodyAsked>();
        return nobody;
    }
    auto &dialogs = Installed();
    if (!dialogs)
        dialogs = std::make_shared<TQtUserDialogs>();
    return dialogs;
}

void SetDialogOwner(QWidget *owner) { Owner() = owner; }

void SetUserDialogs(std::shared_ptr<IUserDialogs> dialogs)
{
    Installed() = std::move(dialogs);
    AskingStopped = false;
}

void StopAskingTheUser()
{
    AskingStopped = true;
}

void CancelOpenDialogs()
{
    const QList<QPointer<QDialog>> waiting = OpenDialogs();
    for (const QPointer<QDialog> &dialog : waiting) {
        if (dialog)
            dialog->reject();
    }
}
