#include "loading/Loading.h"

#include "devicelink/McuIndex.h"
#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/GradientShape.h"
#include "platform/widgets/Placed.h"
#include "platform/widgets/StateCheckBox.h"
#include "resources/Icons.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor CaptionColour(81, 81, 81);

QLabel *Caption(QWidget *parent, const char *name, const QPoint &at, const QString &text,
                QWidget *describes)
{
    auto *label = Named(new QLabel(text, parent), name);
    label->setFont(MonospaceFont(19, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CaptionColour);
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    label->setBuddy(describes);   // gives the described control the caption as its name
    return label;
}

// The pictures only decorate: the captions beside them say what each part is for.
QLabel *Picture(QWidget *parent, const char *name, const QRect &geometry, const QString &icon)
{
    auto *picture = Placed(new QLabel(parent), name, geometry);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(IconPixmap(icon, geometry.size(), qGuiApp->devicePixelRatio()));
    HideFromAssistiveTechnology(picture);
    return picture;
}

QPushButton *Button(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    return Placed(new QPushButton(text, parent), name, geometry);
}

// "..." says nothing to a screen reader or in a tool tip, so these buttons say what they do.
QPushButton *ChooseButton(QWidget *parent, const char *name, const QPoint &at,
                          const QString &does)
{
    auto *button = Button(parent, name, QRect(at, QSize(22, 22)), QStringLiteral("..."));
    button->setFont(SansFont(12));
    button->setAccessibleName(does);
    button->setToolTip(does);
    return button;
}

// A few lines of plain text in small print, in the captions' colour.
template <typename TLabel>
TLabel *InSmallPrint(TLabel *label)
{
    label->setFont(SansFont(10));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CaptionColour);
    label->setPalette(palette);
    return label;
}

QLineEdit *FileNameBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *box = Placed(new QLineEdit(parent), name, geometry);
    box->setEnabled(false);   // display only; names come from the file dialogs
    return box;
}

TLoadingPanelDesign CurrentDesign()
{
    TLoadingPanelDesign design;
    design.Caption = QStringLiteral("Load");
    design.ModuleNames = {QStringLiteral("MAIN"), QStringLiteral("ID #1"), QStringLiteral("ID #2"),
                          QStringLiteral("ID #3"), QStringLiteral("ID #4")};
    design.ModuleListWidth = 129;
    design.ConnectLeft = 232;
    design.DisconnectLeft = 328;
    design.HoldPortBox = true;
    // The Connect command reads the module from CurrentMcuIndex, so it is written on every choice.
    design.ModuleChosen = [](int index) { CurrentMcuIndex.Index = index; };
    return design;
}

} // namespace

TdlgLoading::TdlgLoading(QWidget *parent)
    : TdlgLoading(CurrentDesign(), parent)
{
}

TdlgLoading::TdlgLoading(const TLoadingPanelDesign &design, QWidget *parent)
    : QWidget(parent), FModuleChosen(design.ModuleChosen)
{
    setObjectName(QStringLiteral("dlgLoading"));
    setWindowTitle(design.Caption);
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(MonospaceFont(12));
    resize(604, 342);
    CreateControls(design);
    BindEvents();
    FormCreate();
}

void TdlgLoading::CreateControls(const TLoadingPanelDesign &design)
{
    CreateBackground();
    CreateModuleControls(design);
    CreateApplicationControls();
    CreateDataControls();
    CreateMessageLines();
    SetTabOrder();
}

// The bevel takes the left edge first and the background fills the rest; both are created
// before the controls so that they stay underneath them.
void TdlgLoading::CreateBackground()
{
    Panel3 = Named(new QFrame(this), "Panel3");
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Panel3);

    Bevel1 = Named(new QFrame(Panel3), "Bevel1");
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Bevel1->setFixedWidth(2);
    jvShape3 = Named(new TjvShape(Panel3), "jvShape3");   // gradient off: plain white
    HideFromAssistiveTechnology(Bevel1);
    HideFromAssistiveTechnology(jvShape3);
    auto *panelLayout = new QHBoxLayout(Panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(Bevel1);
    panelLayout->addWidget(jvShape3, 1);
}

void TdlgLoading::CreateModuleControls(const TLoadingPanelDesign &design)
{
    Image1 = Picture(Panel3, "Image1", QRect(20, 32, 52, 52), QStringLiteral("chip"));
    cbMCU = Placed(new QComboBox(Panel3), "cbMCU", QRect(96, 56, design.ModuleListWidth, 21));
    cbMCU->addItems(design.ModuleNames);
    Label1 = Caption(Panel3, "Label1", QPoint(96, 34), QStringLiteral("MCU"), cbMCU);
    if (design.HoldPortBox)
        chbHoldPort = Placed(new TStateCheckBox(QStringLiteral("Holded Port"), Panel3), "chbHoldPort",
                             QRect(232, 24, 169, 25));
    btnConnect = Button(Panel3, "btnConnect", QRect(design.ConnectLeft, 56, 89, 21),
                        QStringLiteral("Connect"));
    btnDisconnect = Button(Panel3, "btnDisconnect", QRect(design.DisconnectLeft, 56, 89, 21),
                           QStringLiteral("Disconnect"));
    // A screen reader cannot read the list's value before Qt 6.5 (the list offers no selection
    // to assistive technology), so this line says it; in the empty band under the list.
    lbModule = InSmallPrint(Placed(new TStatusLine(Panel3), "lbModule", QRect(96, 82, 455, 34)));
    lbModule->SetToldOf(cbMCU);
}

void TdlgLoading::CreateApplicationControls()
{
    Image2 = Picture(Panel3, "Image2", QRect(24, 124, 48, 48), QStringLiteral("gears"));
    edtAppFileName = FileNameBox(Panel3, "edtAppFileName", QRect(96, 152, 433, 22));
    Label2 = Caption(Panel3, "Label2", QPoint(96, 130), QStringLiteral("Application file"),
                     edtAppFileName);
    btnOpenAppFile = ChooseButton(Panel3, "btnOpenAppFile", QPoint(529, 152),
                                  QStringLiteral("Choose application file"));
    btnWriteApp = Button(Panel3, "btnWriteApp", QRect(462, 180, 89, 21), QStringLiteral("Write"));
    btnWriteApp->setAccessibleDescription(QStringLiteral("Write the application file to the module"));
}

void TdlgLoading::CreateDataControls()
{
    Image3 = Picture(Panel3, "Image3", QRect(24, 213, 48, 48), QStringLiteral("binary-page"));
    edtDataFileName = FileNameBox(Panel3, "edtDataFileName", QRect(96, 240, 433, 22));
    Label3 = Caption(Panel3, "Label3", QPoint(96, 218), QStringLiteral("DSEG file"),
                     edtDataFileName);
    btnOpenDataFile = ChooseButton(Panel3, "btnOpenDataFile", QPoint(529, 240),
                                   QStringLiteral("Choose data file"));
    btnReadData = Button(Panel3, "btnReadData", QRect(366, 268, 89, 21), QStringLiteral("Read"));
    btnReadData->setAccessibleDescription(
        QStringLiteral("Read the module's data segment into the data file"));
    btnWriteData = Button(Panel3, "btnWriteData", QRect(462, 268, 89, 21), QStringLiteral("Write"));
    btnWriteData->setAccessibleDescription(
        QStringLiteral("Write the data file to the module's data segment"));
}

// Both lines are announced to screen readers as they change (see TStatusLine).
void TdlgLoading::CreateMessageLines()
{
    // Two short lines between the file box and the next picture, left of Write.
    lbAppSummary = InSmallPrint(Placed(new TStatusLine(Panel3), "lbAppSummary", QRect(96, 178, 360, 34)));
    lbAppSummary->setAccessibleName(QStringLiteral("Application file content"));
    lbAppSummary->SetToldOf(btnOpenAppFile);
    // Three short lines below the last buttons, inside the part of the panel the window shows.
    // The window's status bar: what a screen reader's "read status bar" command reads again.
    lbStatus = InSmallPrint(Placed(new TStatusLine(Panel3, TStatusLine::TReadAs::StatusBar), "lbStatus",
                                   QRect(20, 291, 570, 32)));
}

void TdlgLoading::SetTabOrder()
{
    QList<QWidget *> tabOrder = {cbMCU, btnConnect, btnDisconnect, btnOpenAppFile, edtAppFileName,
                                 btnOpenDataFile, edtDataFileName, btnWriteApp, btnReadData,
                                 btnWriteData};
    if (chbHoldPort)
        tabOrder << chbHoldPort;
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TdlgLoading::BindEvents()
{
    connect(btnConnect, &QPushButton::clicked, this, &TdlgLoading::btnConnectClick);
    connect(btnDisconnect, &QPushButton::clicked, this, &TdlgLoading::btnDisconnectClick);
    connect(btnOpenAppFile, &QPushButton::clicked, this, &TdlgLoading::btnOpenAppFileClick);
    connect(btnWriteApp, &QPushButton::clicked, this, &TdlgLoading::btnWriteAppClick);
    connect(btnOpenDataFile, &QPushButton::clicked, this, &TdlgLoading::btnOpenDataFileClick);
    connect(btnReadData, &QPushButton::clicked, this, &TdlgLoading::btnReadDataClick);
    connect(btnWriteData, &QPushButton::clicked, this, &TdlgLoading::btnWriteDataClick);
    // Only the user's choices count: programmatic selections never reach the presenter.
    connect(cbMCU, &QComboBox::activated, this, &TdlgLoading::cbMCUChange);
    // clicked, unlike toggled, is not raised when the handler sets the check mark, so a port
    // that fails to open is tried once per click, not twice.
    if (chbHoldPort)
        connect(chbHoldPort, &QCheckBox::clicked, this, &TdlgLoading::chbHoldPortClick);
    cbMCU->installEventFilter(this);
}

bool TdlgLoading::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbMCU && event->type() == QEvent::FocusIn && Presenter)
        Presenter->DescribeModuleChoice();
    // The list's own drop-down takes the focus for a moment: the line stays for it.
    if (watched == cbMCU && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        lbModule->ShowQuietly({});
    return QWidget::eventFilter(watched, event);
}

// Runs before any presenter exists, so it reaches none.
void TdlgLoading::FormCreate()
{
    cbMCU->setCurrentIndex(0);
    if (FModuleChosen)
        FModuleChosen(0);   // the module shown and the module addressed agree from the start
    // The presenter applies its status as soon as it exists; until then the panel shows the
    // same disconnected state, so it can stand on its own.
    ApplyStatus(TStatusView());
}

void TdlgLoading::SetPresenter(std::shared_ptr<ILoadingViewPresenterInterface> presenter)
{
    Presenter = std::move(presenter);
}

void TdlgLoading::ApplyStatus(const TStatusView &status)
{
    const bool connected = status.Connected;
    const bool hasAppFile = !status.AppFileName.isEmpty();
    const bool hasDataFile = !status.DataFileName.isEmpty();
    // Without the box, Connect opens the port itself: as far as the buttons go it is held.
    const bool portHeld = !chbHoldPort || chbHoldPort->isChecked();

    const std::pair<QWidget *, bool> states[] = {
        {cbMCU, !connected},
        {btnOpenAppFile, connected},
        {btnOpenDataFile, connected},
        {btnWriteApp, connected && hasAppFile},
        {btnReadData, connected && hasDataFile},
        {btnWriteData, connected && hasDataFile},
        {chbHoldPort, !connected},
        {btnConnect, portHeld && !connected},
        {btnDisconnect, portHeld && connected},
    };
    // Enabled first, disabled last, and the focus moved on before its control goes: Qt would
    // give it to the next control of the window that takes it, often a header arrow.
    for (const auto &[control, enabled] : states) {
        if (control && enabled)
            control->setEnabled(true);
    }
    QSet<const QWidget *> going;
    for (const auto &[control, enabled] : states) {
        if (control && !enabled)
            going.insert(control);
    }
    if (going.contains(window()->focusWidget())) {
        if (QWidget *next = NextControl(connected, going))
            next->setFocus(Qt::OtherFocusReason);
    }
    for (const auto &[control, enabled] : states) {
        if (control && !enabled)
            control->setEnabled(false);
    }
}

// Connected: the application file is chosen next. Not connected: Connect, or where the port
// must be opened first (the line went away), the box that opens it.
QWidget *TdlgLoading::NextControl(bool connected, const QSet<const QWidget *> &going) const
{
    const QList<QWidget *> choices = connected ? QList<QWidget *>{btnOpenAppFile}
                                               : QList<QWidget *>{btnConnect, chbHoldPort, cbMCU};
    for (QWidget *control : choices) {
        if (control && control->isEnabled() && !going.contains(control))
            return control;
    }
    return nullptr;
}

void TdlgLoading::SetAppFileName(const QString &value)
{
    edtAppFileName->setText(value);
}

void TdlgLoading::SetDataFileName(const QString &value)
{
    edtDataFileName->setText(value);
}

void TdlgLoading::SetAppFileSummary(const QString &value)
{
    lbAppSummary->Say(value);
    lbAppSummary->setAccessibleDescription(value);
}

void TdlgLoading::SetStatusText(const TStatusText &text)
{
    if (text.SaidByABox)
        lbStatus->ShowQuietly(text.Shown, text.Spoken);
    else
        lbStatus->Say(text.Shown, text.Spoken, text.Announced);
}

void TdlgLoading::SetModuleLine(const QString &value) { lbModule->Say(value); }

void TdlgLoading::SetPortHeld(bool held)
{
    if (chbHoldPort)
        chbHoldPort->setChecked(held);
}

QString TdlgLoading::ChosenModuleName() const { return cbMCU->currentText(); }

bool TdlgLoading::CloseWhenIdle(const std::function<void()> &close)
{
    return Presenter && Presenter->CloseWhenIdle(close);
}

void TdlgLoading::btnConnectClick()
{
    if (Presenter)
        Presenter->Connect();
}

void TdlgLoading::btnDisconnectClick()
{
    if (Presenter)
        Presenter->Disconnect();
}

void TdlgLoading::btnOpenAppFileClick()
{
    if (Presenter)
        Presenter->OpenApplicationFile();
}

void TdlgLoading::btnWriteAppClick()
{
    if (Presenter)
        Presenter->WriteApplication();
}

void TdlgLoading::btnOpenDataFileClick()
{
    if (Presenter)
        Presenter->OpenDataFile();
}

void TdlgLoading::btnReadDataClick()
{
    if (Presenter)
        Presenter->ReadData();
}

void TdlgLoading::btnWriteDataClick()
{
    if (Presenter)
        Presenter->WriteData();
}

void TdlgLoading::cbMCUChange(int index)
{
    if (Presenter)
        Presenter->SelectMcu(static_cast<quint8>(index));
    if (FModuleChosen)
        FModuleChosen(index);
}

void TdlgLoading::chbHoldPortClick()
{
    if (!Presenter)   // nothing can open a port yet, and the box stays clear
        return;
    if (Presenter->IsPortOpened())
        Presenter->ClosePort();
    else
        Presenter->OpenPort();
    // The box leaves its mark to us: it shows the real port state whatever the click did.
    chbHoldPort->setChecked(Presenter->IsPortOpened());
    chbHoldPort->setText(QStringLiteral("Holded Port #%1").arg(Presenter->GetPortNumber()));
    Presenter->UpdateView();
}
