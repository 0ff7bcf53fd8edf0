#include "shell/OptionsU.h"

#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/GradientShape.h"
#include "platform/widgets/StatusLine.h"
#include "resources/Icons.h"
#include "platform/widgets/Placed.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

const QColor CaptionColour(81, 81, 81);

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The marks are drawn into 10 by 10 pixels: a green dot for a port that leads to a device, a
// red no-entry sign (its shape tells it apart without colour) for one this user may not open,
// and room alone for the rest, so that the names stay in line.
QIcon PortMark(const std::function<void(QPainter &)> &draw)
{
    QPixmap picture(10, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (draw)
        draw(painter);
    painter.end();
    return QIcon(picture);
}

const QIcon &PresentMark()
{
    static const QIcon mark = PortMark([](QPainter &painter) {
        painter.setBrush(QColor(0, 150, 60));
        painter.drawEllipse(1, 1, 8, 8);
    });
    return mark;
}

const QIcon &RefusedMark()
{
    static const QIcon mark = PortMark([](QPainter &painter) {
        painter.setBrush(QColor(200, 30, 30));
        painter.drawEllipse(0, 0, 10, 10);
        painter.setBrush(Qt::white);
        painter.drawRect(2, 4, 6, 2);
    });
    return mark;
}

// A ring, not the dot of a device that is there: nothing is known of a network line until it is opened.
const QIcon &NetworkMark()
{
    static const QIcon mark = PortMark([](QPainter &painter) {
        painter.setPen(QPen(QColor(40, 90, 170), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(2, 2, 6, 6);
    });
    return mark;
}

const QIcon &NoMark()
{
    static const QIcon room = PortMark(nullptr);
    return room;
}

// `port` is null for a port that leads nowhere.
void MarkPort(QComboBox *list, int index, const TPresentComPort *port)
{
    const bool refused = port && !port->Refusal.isEmpty();
    const bool network = port && port->NetworkLine;
    const QIcon &mark = !port ? NoMark() : network ? NetworkMark() : refused ? RefusedMark() : PresentMark();
    if (list->itemIcon(index).cacheKey() != mark.cacheKey())
        list->setItemData(index, mark, Qt::DecorationRole);
    QVariant said;
    if (network)
        said = QStringLiteral("Not checked: %1, reached when the port is opened").arg(port->Description);
    else if (port)
        said = refused ? QStringLiteral("Present, not open to this user: %1; %2").arg(port->Description, port->Refusal)
                       : QStringLiteral("Present: %1").arg(port->Description);
    for (const int role : {Qt::ToolTipRole, Qt::AccessibleDescriptionRole}) {
        if (list->itemData(index, role) != said)
            list->setItemData(index, said, role);
    }
}

// A line of wrapped text in the captions' colour that screen readers announce when it changes.
TStatusLine *CaptionLine(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *line = Placed(new TStatusLine(parent), name, geometry);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColour(line, CaptionColour);
    return line;
}

} // namespace

TdlgOptions::TdlgOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dlgOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(SansFont(11));
    resize(604, 324);
    CreateControls();
    BindEvents();
    FormCreate();
}

TdlgOptions::~TdlgOptions() = default;

void TdlgOptions::CreateControls()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Panel1);

    // Bevel and background first, so that they stay underneath the controls.
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Bevel1->setFixedWidth(2);
    jvShape3 = new TjvShape(Panel1);   // gradient off: the white brush alone
    jvShape3->setObjectName(QStringLiteral("jvShape3"));
    jvShape3->SetGradientColor(QColor(0, 64, 64));
    jvShape3->SetFillDirection(jgdLeft);
    HideFromAssistiveTechnology(Bevel1);
    HideFromAssistiveTechnology(jvShape3);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(Bevel1);
    panelLayout->addWidget(jvShape3, 1);

    Image4 = Placed(new QLabel(Panel1), "Image4", QRect(20, 32, 48, 48));   // drawn when first shown
    HideFromAssistiveTechnology(Image4);

    cbPort = Placed(new QComboBox(Panel1), "cbPort", QRect(96, 56, 81, 21));
    cbPort->setIconSize(QSize(10, 10));   // the mark of a present port, beside its name
    Label2 = new QLabel(QStringLiteral("Port"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(MonospaceFont(19, true));
    SetTextColour(Label2, CaptionColour);
    Label2->move(96, 34);
    Label2->adjustSize();
    Label2->setBuddy(cbPort);   // gives the list the caption as its name

    btnSave = Placed(new QPushButton(QStringLiteral("Save"), Panel1), "btnSave", QRect(184, 56, 75, 21));

    lbPortDescription = CaptionLine(Panel1, "lbPortDescription", QRect(96, 84, 480, 64));
    lbPortDescription->SetToldOf(cbPort);
    lbNotice = CaptionLine(Panel1, "lbNotice", QRect(96, 148, 480, 48));
    lbNotice->SetToldOf(btnSave);
}

// Only the user's picks reach the presenter: `activated` is not emitted for a selection made by
// the program (SetPortIndex).
void TdlgOptions::BindEvents()
{
    connect(cbPort, &QComboBox::activated, this, &TdlgOptions::cbPortChange);
    connect(btnSave, &QPushButton::clicked, this, &TdlgOptions::btnSaveClick);
    FRefresh = new QTimer(this);
    FRefresh->setInterval(RefreshIntervalMs);
    connect(FRefresh, &QTimer::timeout, this, [this] {
        if (Presenter)
            Presenter->Refresh();
    });
}

void TdlgOptions::FormCreate()
{
    Presenter.reset();
    cbPort->clear();
    QStringList ports;
    for (int port = 1; port <= PortCount; ++port)
        ports << QStringLiteral("COM") + QString::number(port);
    cbPort->addItems(ports);
    cbPort->setCurrentIndex(0);
}

void TdlgOptions::SetPresenter(std::shared_ptr<IOptionsUPresenterInterface> presenter)
{
    Presenter = std::move(presenter);
}

void TdlgOptions::SetPortIndex(int index)
{
    cbPort->setCurrentIndex(index >= 0 && index < cbPort->count() ? index : -1);
}

// The line tells a screen reader which port an arrow key chose (the list itself cannot: its
// value reaches Orca only through a selection the list does not offer before Qt 6.5). A
// refresh that finds the line unchanged keeps quiet.
void TdlgOptions::SetPortDescription(const QString &text)
{
    if (text != lbPortDescription->text())
        lbPortDescription->Say(text);
}

void TdlgOptions::SetNotice(const QString &text, bool saidByABox)
{
    if (saidByABox)
        lbNotice->ShowQuietly(text);
    else
        lbNotice->Say(text);
}

// The texts stay "COM1" to "COM255"; what is known of a port is its mark, tool tip and
// accessible description. Only what differs is written: the list tells assistive technology of
// each change to the chosen port's item as a new value, so marks rewritten at every refresh
// would repeat the chosen port to a screen reader every two seconds.
void TdlgOptions::MarkPresentPorts(const QList<TPresentComPort> &ports)
{
    QList<const TPresentComPort *> byIndex(cbPort->count(), nullptr);
    for (const TPresentComPort &port : ports) {
        if (port.Number >= 1 && port.Number <= byIndex.size())
            byIndex[port.Number - 1] = &port;
    }
    for (int index = 0; index < cbPort->count(); ++index)
        MarkPort(cbPort, index, byIndex.at(index));
}

// The window starts on another panel: what only this one shows is made when it first comes
// into view.
void TdlgOptions::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Image4->pixmap().isNull())
        Image4->setPixmap(IconPixmap(QStringLiteral("network-computer"), Image4->size(), qGuiApp->devicePixelRatio()));
    if (Presenter)
        Presenter->Refresh();
    FRefresh->start();
}

void TdlgOptions::hideEvent(QHideEvent *event)
{
    FRefresh->stop();
    QWidget::hideEvent(event);
}

void TdlgOptions::cbPortChange(int index)
{
    if (Presenter)
        Presenter->SetPort(index);
}

void TdlgOptions::btnSaveClick()
{
    if (Presenter)
        Presenter->Save();
}
