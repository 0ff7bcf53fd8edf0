#include "loading/ProgressU.h"

#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/FocusReturn.h"
#include "platform/widgets/ScreenReaderQuestions.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/GradientShape.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>

TProgressDlg *ProgressDlg = nullptr;

namespace {

QFrame *NewPanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    return panel;
}

QLabel *NewTitleLabel(QWidget *parent, const char *name, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = MonospaceFont(19);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TProgressDlg::TProgressDlg(QWidget *owner, Clock clock)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint), FClock(std::move(clock))
{
    setObjectName(QStringLiteral("ProgressDlg"));
    // Not modal: a modal box would make the desktop's close button on the main window do
    // nothing for the whole write. Input to other windows is held off by eventFilter instead.
    setWindowModality(Qt::NonModal);
    setFixedSize(448, 110);
    setFont(MonospaceFont(19));
    ShowAsBox(this);
    setAccessibleName(tr("Processing"));

    Panel2 = NewPanel(this, "Panel2", QRect(0, 0, 448, 33));
    jvShape1 = new TjvShape(Panel2);
    jvShape1->setObjectName(QStringLiteral("jvShape1"));
    jvShape1->setGeometry(1, 1, 446, 30);
    jvShape1->SetGradient(true);
    jvShape1->SetBrushColor(QColor(118, 185, 0));
    jvShape1->SetGradientColor(QColor(98, 171, 0));
    jvShape1->SetFillDirection(jgdUp);
    Label1 = NewTitleLabel(Panel2, "Label1", QStringLiteral("Processing:"), QPoint(32, 4));
    lbProcess = NewTitleLabel(Panel2, "lbProcess", QStringLiteral("0%"), QPoint(152, 4));
    // The gauge tells the percentage at its pace; a label of no name would tell each new one
    // as a change of its name.
    lbProcess->setAccessibleName(tr("Percentage"));
    HideFromAssistiveTechnology(lbProcess);
    HideFromAssistiveTechnology(jvShape1);

    Panel1 = NewPanel(this, "Panel1", QRect(0, 33, 448, 77));
    Progress = new TGauge(Panel1);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setGeometry(24, 24, 401, 28);
    Progress->SetForeColor(QColor(0, 128, 192));
    Progress->SetShowText(false);
    Progress->SetProgress(50);
    Progress->setAccessibleName(tr("Progress of the write"));
    Progress->SetSpokenPace({SpokenStep, SpokenInterval, FClock});
    // The box's one control: "where am I" in it tells the percentage.
    Progress->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Progress);

    FormCreate();
}

TProgressDlg::~TProgressDlg()
{
    if (ProgressDlg == this)
        ProgressDlg = nullptr;
}

void TProgressDlg::FormCreate()
{
    LastUpdate = FClock();
}

void TProgressDlg::SetProgress(int percent)
{
    const auto now = FClock();
    if (percent == 100 || std::chrono::duration_cast<std::chrono::milliseconds>(now - LastUpdate) > MinRedrawInterval) {
        lbProcess->setText(QStringLiteral("%1%").arg(percent));
        lbProcess->adjustSize();
        LastUpdate = now;
        Progress->SetProgress(percent);
    }
    LetQuestionsThrough();
}

// Placed before the window is mapped: a move made once it is on its way is not always heard
// by the desktop, which then puts the box where it likes.
void TProgressDlg::setVisible(bool visible)
{
    if (visible && !isVisible())
        PlaceCentred();
    QWidget::setVisible(visible);
}

void TProgressDlg::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
    Progress->setFocus(Qt::OtherFocusReason);
}

void TProgressDlg::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
    ReturnFocus(parentWidget());
}

// A modal box shown during the write (its failure message) gets its input as usual.
bool TProgressDlg::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride: {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        const QWidget *window = widget->window();
        return window != this && window != QApplication::activeModalWidget();
    }
    default:
        return false;
    }
}

void TProgressDlg::closeEvent(QCloseEvent *event)
{
    // Only the program takes the overlay down (with hide()); a close request from the user
    // would uncover the main window in the middle of a write. Being the active window, the box
    // is what the desktop's close (Alt+F4) reaches: it is meant for the program, so it goes to
    // the main window, which closes once the write has ended.
    event->ignore();
    if (event->spontaneous() && parentWidget())
        parentWidget()->window()->close();
}

void TProgressDlg::PlaceCentred()
{
    QRect area;
    if (parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (const QScreen *screen = this->screen())
        area = screen->availableGeometry();
    else
        return;
    move(area.center() - rect().center());
}
