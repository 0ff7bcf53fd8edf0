// The Load panel against a fake presenter that records every call and answers as told: the
// state table, the port check box, the module choice, the buttons and how the panel looks to
// users and to assistive technology.

#include "devicelink/McuIndex.h"
#include "loading/Loading.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/GradientShape.h"
#include "tests/support/LoadingPanelFixture.h"
#include "tests/support/ToldToScreenReaders.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using PanelFixture = TLoadingPanelFixture<TdlgLoading>;

// QCOMPARE on two string lists compares the order as well as the content, so these names stand in
// the order in which EnabledControls reports them. A test that expects more buttons appends them
// in that same order. The module list is here with the port closed because the module may be
// chosen before the port is open.
const QStringList PortClosed{"chbHoldPort", "cbMCU"};
const QStringList PortOpenNotConnected{"chbHoldPort", "cbMCU", "btnConnect"};
// The port box and the module list drop out: while connected, the user can neither let go of the
// port nor change the module, and has to disconnect first.
const QStringList ConnectedNoFiles{"btnDisconnect", "btnOpenAppFile", "btnOpenDataFile"};

} // namespace

// Qt Test runs the private slots one by one and takes the rows for a slot from the one of the same
// name ending in _data. Each test builds its own panel, most of them with the fake presenter from
// PanelFixture, so the tests share no widget state. What they do share is the global
// CurrentMcuIndex: moduleChoiceReachesTheNextConnect leaves 2 in it and
// withoutPresenterNothingClaimsAPort leaves 4. A test that depends on its value has to see to it
// first.
class LoadingPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsDisconnectedWithMainChosen();
    void statusDecidesWhatIsEnabled_data();
    void statusDecidesWhatIsEnabled();
    void userWalksThroughTheThreeStates();
    void portBoxShowsTheRealPortState_data();
    void portBoxShowsTheRealPortState();
    void moduleChoiceReachesTheNextConnect();
    void eachButtonCallsItsOperation_data();
    void eachButtonCallsItsOperation();
    void withoutPresenterNothingClaimsAPort();
    void panelHoldsThePresentersOnlyReference();
    void tabOrder();
    void accessibleNames_data();
    void accessibleNames();
    void placesAndSizes_data();
    void placesAndSizes();
    void fontsAndPictures();
    void smallPrintCoversNoControl_data();
    void smallPrintCoversNoControl();
    void statusLineIsReadAndAnnounced();
    void portHeldFollowsThePresenter();
    void focusGoesWhereTheUserGoesNext_data();
    void focusGoesWhereTheUserGoesNext();
    void moduleLineIsToldWithTheFocus();
};

// The index is set to 3 before the panel exists, so the 0 found afterwards can only come from the
// panel putting its own starting choice into the global. Without that, the list would show MAIN
// while the index still named another module.
void LoadingPanelTest::startsDisconnectedWithMainChosen()
{
    CurrentMcuIndex.Index = 3;   // left over from an earlier choice
    PanelFixture f;
    f.Panel.show();
    QCoreApplication::processEvents();

    QCOMPARE(EnabledControls(f.Panel), PortClosed);
    QVERIFY(!f.Panel.chbHoldPort->isChecked());
    QCOMPARE(f.Panel.chbHoldPort->text(), QStringLiteral("Holded Port"));
    QCOMPARE(f.Panel.windowTitle(), QStringLiteral("Load"));
    QCOMPARE(f.Panel.cbMCU->count(), 5);
    const QStringList items{"MAIN", "ID #1", "ID #2", "ID #3", "ID #4"};
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(f.Panel.cbMCU->itemText(i), items.at(i));
    QCOMPARE(f.Panel.cbMCU->currentIndex(), 0);
    QCOMPARE(CurrentMcuIndex.Index, 0);
    // Building and showing the panel must not call the presenter at all; the port is first asked
    // about when the user clicks the box. The message lists the calls that came, if any.
    QVERIFY2(f.Presenter->Calls.isEmpty(), qPrintable(f.Presenter->Calls.join(", ")));
    QVERIFY(f.Panel.edtAppFileName->text().isEmpty());
    QVERIFY(f.Panel.edtDataFileName->text().isEmpty());
}

// Three things decide the result: the mark in the port box, the connection, and which file names
// are set. File names alone enable nothing, as the row with files chosen but no connection shows.
// A data file brings on Read and Write together, an application file just its own Write.
void LoadingPanelTest::statusDecidesWhatIsEnabled_data()
{
    QTest::addColumn<bool>("portHeld");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("appFile");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("enabled");

    const QString app = QStringLiteral("a.xml");
    const QString data = QStringLiteral("d.bin");
    QTest::newRow("port closed") << false << false << "" << "" << PortClosed;
    QTest::newRow("port open") << true << false << "" << "" << PortOpenNotConnected;
    QTest::newRow("port open, files chosen") << true << false << app << data
                                             << PortOpenNotConnected;
    QTest::newRow("connected") << true << true << "" << "" << ConnectedNoFiles;
    QTest::newRow("connected, application file")
        << true << true << app << "" << (ConnectedNoFiles + QStringList{"btnWriteApp"});
    QTest::newRow("connected, data file")
        << true << true << "" << data
        << (ConnectedNoFiles + QStringList{"btnReadData", "btnWriteData"});
    QTest::newRow("connected, both files")
        << true << true << app << data
        << (ConnectedNoFiles + QStringList{"btnWriteApp", "btnReadData", "btnWriteData"});
    // Connect and Disconnect follow the box itself, not the status.
    QTest::newRow("connected, box clear")
        << false << true << "" << "" << QStringList{"btnOpenAppFile", "btnOpenDataFile"};
}

void LoadingPanelTest::statusDecidesWhatIsEnabled()
{
    QFETCH(bool, portHeld);
    QFETCH(bool, connected);
    QFETCH(QString, appFile);
    QFETCH(QString, dataFile);
    QFETCH(QStringList, enabled);

    TdlgLoading panel;
    // setChecked emits toggled but not clicked, so the box takes the mark without a port being
    // asked for. A click() would not do here: this panel has no presenter, and
    // withoutPresenterNothingClaimsAPort shows that such a click leaves the box clear. The mark is
    // in place before ApplyStatus, since Connect and Disconnect depend on it.
    panel.chbHoldPort->setChecked(portHeld);
    TStatusView status;
    status.Connected = connected;
    status.AppFileName = appFile;
    status.DataFileName = dataFile;
    panel.ApplyStatus(status);

    QCOMPARE(EnabledControls(panel), enabled);
}

// Goes from port closed to port open to connected and back through real clicks, so that the signal
// connections and the presenter's answers are tested together with the state table. Every step
// relies on the one before it: a mouse click on a button that is still disabled would do nothing.
void LoadingPanelTest::userWalksThroughTheThreeStates()
{
    PanelFixture f;
    f.Panel.chbHoldPort->click();
    QCOMPARE(EnabledControls(f.Panel), PortOpenNotConnected);

    QTest::mouseClick(f.Panel.btnConnect, Qt::LeftButton);
    QCOMPARE(EnabledControls(f.Panel), ConnectedNoFiles);
    // The box is disabled by now, as ConnectedNoFiles does not name it, but it must keep its mark,
    // because the port is still held.
    QVERIFY(f.Panel.chbHoldPort->isChecked());

    // One data file serves both directions, so both buttons come on together.
    QTest::mouseClick(f.Panel.btnOpenDataFile, Qt::LeftButton);
    QCOMPARE(f.Panel.edtDataFileName->text(), QStringLiteral("/data/dseg.bin"));
    QCOMPARE(EnabledControls(f.Panel),
             (ConnectedNoFiles + QStringList{"btnReadData", "btnWriteData"}));
    QTest::mouseClick(f.Panel.btnOpenAppFile, Qt::LeftButton);
    QCOMPARE(f.Panel.edtAppFileName->text(), QStringLiteral("/firmware/app.xml"));
    QCOMPARE(EnabledControls(f.Panel),
             (ConnectedNoFiles + QStringList{"btnWriteApp", "btnReadData", "btnWriteData"}));

    // Disconnecting turns the file buttons off but leaves the chosen names in their boxes, so the
    // user need not choose the files again for the next connection.
    QTest::mouseClick(f.Panel.btnDisconnect, Qt::LeftButton);
    QCOMPARE(EnabledControls(f.Panel), PortOpenNotConnected);
    QCOMPARE(f.Panel.edtAppFileName->text(), QStringLiteral("/firmware/app.xml"));
}

// openBefore is the state of both the port and the box before the click, portOpens is what the
// fake answers to OpenPort, and tickedAfter is the mark expected in the end.
void LoadingPanelTest::portBoxShowsTheRealPortState_data()
{
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<bool>("tickedAfter");
    QTest::addColumn<QStringList>("calls");

    // The first IsPortOpened tells whether the click means open or close; the second reads what
    // came of it, and that answer sets the mark, not the click itself. The number for the caption
    // and the refresh of the view follow. A refused port goes through the same five calls as one
    // that opens.
    const QStringList opening{"IsPortOpened", "OpenPort", "IsPortOpened", "GetPortNumber",
                              "UpdateView"};
    QTest::newRow("port opens") << false << true << 3 << true << opening;
    // Tried once per click: setting the mark back does not click the box again.
    QTest::newRow("port refuses") << false << false << 7 << false << opening;
    QTest::newRow("port closes") << true << true << 12 << false
                                 << QStringList{"IsPortOpened", "ClosePort", "IsPortOpened",
                                                "GetPortNumber", "UpdateView"};
}

void LoadingPanelTest::portBoxShowsTheRealPortState()
{
    QFETCH(bool, openBefore);
    QFETCH(bool, portOpens);
    QFETCH(int, portNumber);
    QFETCH(bool, tickedAfter);
    QFETCH(QStringList, calls);

    PanelFixture f;
    f.Presenter->PortOpen = openBefore;
    f.Presenter->PortOpens = portOpens;
    f.Presenter->PortNumber = portNumber;
    // The box is brought into line with the port before the spy is attached, so this change is not
    // counted and the click starts from a matching pair.
    f.Panel.chbHoldPort->setChecked(openBefore);
    const QSignalSpy marks(f.Panel.chbHoldPort, &QCheckBox::toggled);

    // A plain check box flips its mark before it emits clicked. If the panel let that happen and
    // then put the mark back, a refused port would give two toggled signals, where the test wants
    // none: false before, false after, count 0. For a port that opens, false becomes true and the
    // count is 1.
    f.Panel.chbHoldPort->click();

    QCOMPARE(f.Presenter->Calls, calls);
    QCOMPARE(f.Panel.chbHoldPort->isChecked(), tickedAfter);
    // The mark moves once, to the port's state, or not at all: a screen reader reads out a
    // mark that flicks on and back off as both.
    QCOMPARE(marks.count(), openBefore != tickedAfter ? 1 : 0);
    QCOMPARE(f.Panel.chbHoldPort->text(), QStringLiteral("Holded Port #%1").arg(portNumber));
    QCOMPARE(f.Panel.btnConnect->isEnabled(), tickedAfter);
}

void LoadingPanelTest::moduleChoiceReachesTheNextConnect()
{
    PanelFixture f;
    f.Panel.chbHoldPort->click();
    // Drops the calls made by opening the port, so that the list compared below starts with the
    // first module choice.
    f.Presenter->Calls.clear();

    QTest::keyClick(f.Panel.cbMCU, Qt::Key_Down);
    QTest::keyClick(f.Panel.cbMCU, Qt::Key_Down);
    QCOMPARE(f.Panel.cbMCU->currentText(), QStringLiteral("ID #2"));
    QCOMPARE(CurrentMcuIndex.Index, 2);
    QTest::mouseClick(f.Panel.btnConnect, Qt::LeftButton);

    // Each key press moves the list by one entry and is passed on at once: from 0 to 1, then from
    // 1 to 2. The presenter therefore hears of both, and Connect has to work with the last, 2, not
    // with the entry passed on the way.
    QCOMPARE(f.Presenter->Calls, (QStringList{"SelectMcu 1", "SelectMcu 2", "Connect"}));
    QCOMPARE(f.Presenter->ModuleAtConnect, 2);
}

void LoadingPanelTest::eachButtonCallsItsOperation_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("operation");
    QTest::newRow("Connect") << "btnConnect" << "Connect";
    QTest::newRow("Disconnect") << "btnDisconnect" << "Disconnect";
    QTest::newRow("application ...") << "btnOpenAppFile" << "OpenApplicationFile";
    QTest::newRow("application Write") << "btnWriteApp" << "WriteApplication";
    QTest::newRow("data ...") << "btnOpenDataFile" << "OpenDataFile";
    QTest::newRow("data Read") << "btnReadData" << "ReadData";
    QTest::newRow("data Write") << "btnWriteData" << "WriteData";
}

void LoadingPanelTest::eachButtonCallsItsOperation()
{
    QFETCH(QString, button);
    QFETCH(QString, operation);

    PanelFixture f;
    auto *control = f.Panel.findChild<QPushButton *>(button);
    QVERIFY(control);
    // With the port closed and nothing connected these buttons start out disabled, and a disabled
    // button ignores the mouse. Enabling it by force tests its connection to the presenter without
    // first walking through the states.
    control->setEnabled(true);
    QTest::mouseClick(control, Qt::LeftButton);

    // Just the first call counts; a refresh that follows it does not matter here. On an empty list
    // value(0) gives an empty string, so a button that is not connected fails the comparison
    // instead of stopping the program.
    QCOMPARE(f.Presenter->Calls.value(0), operation);
}

// The panel has to work before SetPresenter is called: a click on the port box finds nobody to
// open the port, so the mark must not stay and claim that one is held.
void LoadingPanelTest::withoutPresenterNothingClaimsAPort()
{
    TdlgLoading panel;
    panel.chbHoldPort->click();
    QVERIFY(!panel.chbHoldPort->isChecked());
    QCOMPARE(EnabledControls(panel), PortClosed);

    QTest::keyClick(panel.cbMCU, Qt::Key_End);   // the module choice is the panel's own
    // End goes to the last of the five entries, ID #4, which has index 4. The global takes the
    // choice even with no presenter to tell.
    QCOMPARE(CurrentMcuIndex.Index, 4);
}

// The presenter is given the panel's address, so it must not live on after the panel. The weak
// pointer watches it without keeping it alive. Once the panel is gone it must have expired, which
// would fail if the two kept each other alive through a cycle of shared pointers.
void LoadingPanelTest::panelHoldsThePresentersOnlyReference()
{
    std::weak_ptr<TFakeLoadingPresenter> presenter;
    {
        TdlgLoading panel;
        auto counted = std::make_shared<TFakeLoadingPresenter>(&panel);
        presenter = counted;
        // Moving the pointer gives up the test's own reference. That the presenter is still alive
        // on the next line therefore proves that the panel keeps one; with a copy, the check would
        // pass even if the panel kept none.
        panel.SetPresenter(std::move(counted));
        QVERIFY(!presenter.expired());
    }
    QVERIFY(presenter.expired());
}

void LoadingPanelTest::tabOrder()
{
    TdlgLoading panel;
    const QStringList expected{"cbMCU", "btnConnect", "btnDisconnect", "btnOpenAppFile",
                               "edtAppFileName", "btnOpenDataFile", "edtDataFileName",
                               "btnWriteApp", "btnReadData", "btnWriteData", "chbHoldPort"};
    QStringList order{panel.cbMCU->objectName()};
    // The focus chain is a ring, so the walk ends when it comes back to the module list. It also
    // passes through widgets that are no stops for the user, such as containers, and these are
    // left out by name. Disabled buttons are part of the chain too, which is why the whole order
    // can be checked without connecting.
    for (QWidget *w = panel.cbMCU->nextInFocusChain(); w != panel.cbMCU;
         w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()))
            order << w->objectName();
    }
    QCOMPARE(order, expected);
}

void LoadingPanelTest::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("labelledBy");   // the caption read with it, if any

    const int button = QAccessible::Button;
    // A list's name is its current item; its caption comes with it as its label.
    QTest::newRow("module list") << "cbMCU" << "MAIN" << int(QAccessible::ComboBox) << "MCU";
    QTest::newRow("port box") << "chbHoldPort" << "Holded Port" << int(QAccessible::CheckBox)
                              << "";
    QTest::newRow("Connect") << "btnConnect" << "Connect" << button << "";
    QTest::newRow("Disconnect") << "btnDisconnect" << "Disconnect" << button << "";
    QTest::newRow("application box") << "edtAppFileName" << "Application file"
                                     << int(QAccessible::EditableText) << "Application file";
    // The text on this button is just "...", which tells a listener nothing, so the panel has to
    // give it a name that says what it chooses. The same goes for the button of the data file.
    QTest::newRow("application ...") << "btnOpenAppFile" << "Choose application file" << button
                                     << "";
    QTest::newRow("application Write") << "btnWriteApp" << "Write" << button << "";
    QTest::newRow("data box") << "edtDataFileName" << "DSEG file"
                              << int(QAccessible::EditableText) << "DSEG file";
    QTest::newRow("data ...") << "btnOpenDataFile" << "Choose data file" << button << "";
    QTest::newRow("data Read") << "btnReadData" << "Read" << button << "";
    QTest::newRow("data Write") << "btnWriteData" << "Write" << button << "";
    QTest::newRow("caption") << "Label3" << "DSEG file" << int(QAccessible::StaticText) << "";
}

// Asks Qt's accessibility layer, as a screen reader's bridge does, instead of reading the widget's
// properties, so names that Qt derives from a button's text or from a caption are covered as well.
void LoadingPanelTest::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, labelledBy);

    TdlgLoading panel;
    auto *widget = panel.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(int(accessible->role()), role);

    QStringList labels;
    for (const auto &[label, relation] : accessible->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    // An empty labelledBy means that the control has no label at all, so it is compared with an
    // empty list and not with a list holding one empty name.
    QCOMPARE(labels, labelledBy.isEmpty() ? QStringList() : QStringList{labelledBy});
}

void LoadingPanelTest::placesAndSizes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");   // in the form's client area

    QTest::newRow("chip") << "Image1" << QRect(20, 32, 52, 52);
    QTest::newRow("port box") << "chbHoldPort" << QRect(232, 24, 169, 25);
    QTest::newRow("Connect") << "btnConnect" << QRect(232, 56, 89, 21);
    QTest::newRow("Disconnect") << "btnDisconnect" << QRect(328, 56, 89, 21);
    QTest::newRow("gears") << "Image2" << QRect(24, 124, 48, 48);
    QTest::newRow("application box") << "edtAppFileName" << QRect(96, 152, 433, 22);
    // The numbers fit together: the file box starts at 96 and is 433 wide, so it ends at 529,
    // where this button begins without a gap. The button ends at 529 + 22 = 551, and so does Write
    // below it, 462 + 89. The data row repeats this 88 pixels further down. Moving one control
    // means moving its neighbours.
    QTest::newRow("application ...") << "btnOpenAppFile" << QRect(529, 152, 22, 22);
    QTest::newRow("application Write") << "btnWriteApp" << QRect(462, 180, 89, 21);
    QTest::newRow("binary page") << "Image3" << QRect(24, 213, 48, 48);
    QTest::newRow("data box") << "edtDataFileName" << QRect(96, 240, 433, 22);
    QTest::newRow("data ...") << "btnOpenDataFile" << QRect(529, 240, 22, 22);
    QTest::newRow("data Read") << "btnReadData" << QRect(366, 268, 89, 21);
    QTest::newRow("data Write") << "btnWriteData" << QRect(462, 268, 89, 21);
}

void LoadingPanelTest::placesAndSizes()
{
    QFETCH(QString, control);
    QFETCH(QRect, place);

    TdlgLoading panel;
    panel.show();
    QCoreApplication::processEvents();
    auto *widget = panel.findChild<QWidget *>(control);
    QVERIFY(widget);
    // mapTo turns the control's corner into the panel's coordinates through whatever parents lie
    // between; pos() would give it relative to the direct parent and could not be compared with
    // the table.
    QCOMPARE(QRect(widget->mapTo(&panel, QPoint(0, 0)), widget->size()), place);
}

void LoadingPanelTest::fontsAndPictures()
{
    TdlgLoading panel;
    panel.show();
    QCoreApplication::processEvents();

    QCOMPARE(panel.size(), QSize(604, 342));
    QCOMPARE(panel.cbMCU->pos(), QPoint(96, 56));
    QCOMPARE(panel.cbMCU->width(), 129);
    QCOMPARE(panel.Label1->pos(), QPoint(96, 34));
    QCOMPARE(panel.Label2->pos(), QPoint(96, 130));
    QCOMPARE(panel.Label3->pos(), QPoint(96, 218));
    // The bevel runs down the whole left edge, the white background fills the rest.
    QCOMPARE(panel.Bevel1->geometry(), QRect(0, 0, 2, 342));
    // The bevel's 2 pixels and the 602 of the background make up the panel's full width of 604,
    // with no strip left bare.
    QCOMPARE(panel.jvShape3->geometry(), QRect(2, 0, 602, 342));
    QVERIFY(!panel.jvShape3->Gradient());
    QCOMPARE(panel.jvShape3->BrushColor(), QColor(Qt::white));

    // Consolas and Tahoma where installed; otherwise the first free face of the list stands in.
    const auto firstInstalled = [](const QStringList &families) {
        // The order of the list is the order of preference, and the first family found wins. If
        // none is installed the result is an empty string, which matches no real family, so the
        // comparison fails.
        for (const QString &family : families) {
            if (QFontDatabase::hasFamily(family))
                return family;
        }
        return QString();
    };
    const QString monospaced = firstInstalled({"Consolas", "Inconsolata", "DejaVu Sans Mono"});
    // QFontInfo names the face that is really used, while the font itself would just repeat the
    // name asked for, installed or not.
    QCOMPARE(QFontInfo(panel.font()).family(), monospaced);
    QCOMPARE(panel.font().pixelSize(), 12);
    for (QLabel *caption : {panel.Label1, panel.Label2, panel.Label3}) {
        QCOMPARE(caption->font().pixelSize(), 19);
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(81, 81, 81));
        // A caption that filled its own background would paint a box over the white shape behind
        // it.
        QVERIFY(!caption->autoFillBackground());
    }
    for (QPushButton *choose : {panel.btnOpenAppFile, panel.btnOpenDataFile}) {
        QCOMPARE(choose->text(), QStringLiteral("..."));
        QCOMPARE(QFontInfo(choose->font()).family(), firstInstalled({"Tahoma", "DejaVu Sans"}));
        QCOMPARE(choose->font().pixelSize(), 12);
    }

    for (QLabel *picture : {panel.Image1, panel.Image2, panel.Image3}) {
        const QImage image = picture->pixmap().toImage();
        // On a dense screen the pixmap may hold more pixels than the label has, so its size is
        // compared in device-independent units. This check also comes before the pixel below is
        // read: a picture that failed to load has no size and stops the test here.
        QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), picture->size());
        // A middle pixel that is not fully transparent shows that something was drawn, not just
        // that a pixmap of the right size exists.
        QVERIFY2(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0,
                 qPrintable(picture->objectName()));
    }
}

// The status line and the application file's summary are inside the part of the panel the
// window shows (600 by 323) and cover no control; the whole text of each is also its tool tip
// and its accessible description.
void LoadingPanelTest::smallPrintCoversNoControl_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("status line") << "lbStatus" << "";
    QTest::newRow("application file summary") << "lbAppSummary" << "Application file content";
    QTest::newRow("module line") << "lbModule" << "";
}

void LoadingPanelTest::smallPrintCoversNoControl()
{
    QFETCH(QString, label);
    QFETCH(QString, accessibleName);
    TdlgLoading panel;
    panel.resize(600, 323);
    const QLabel *shown = panel.findChild<QLabel *>(label);
    QVERIFY(shown);
    const QRect line = shown->geometry();
    QVERIFY(QRect(0, 0, 600, 323).contains(line));
    // findChildren also goes down into nested widgets, whose geometry is relative to another
    // parent. Just the direct children of Panel3 can be compared with the line. The background
    // shape and the bevel are left out because they lie behind or beside everything by design.
    for (QWidget *control : panel.Panel3->findChildren<QWidget *>()) {
        if (control != shown && control != panel.jvShape3 && control != panel.Bevel1
            && control->parentWidget() == panel.Panel3)
            QVERIFY2(!control->geometry().intersects(line), qPrintable(control->objectName()));
    }
    if (label != "lbAppSummary")
        return;   // how the other lines are read: statusLineIsReadAndAnnounced, moduleLineIsToldWithTheFocus
    QCOMPARE(shown->accessibleName(), accessibleName);
    const QString told = QStringLiteral("An application of 4,000 bytes, CRC 3256, for a data segment of 512 bytes "
                                        "(word 2).");
    panel.show();
    panel.SetAppFileSummary(told);
    QCOMPARE(shown->text(), told);
    QCOMPARE(shown->toolTip(), told);
    QCOMPARE(shown->accessibleDescription(), told);
    // Read as a label with its topic, and announced as the status line is: its notification
    // comes into view.
    QVERIFY(shown->isVisible());
    // The accessibility query takes a pointer to a non-const object, hence the cast; the label is
    // not changed through it.
    QAccessibleInterface *summary = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(shown));
    QCOMPARE(summary->role(), QAccessible::StaticText);
    QCOMPARE(summary->text(QAccessible::Name), "Application file content: " + told);
    // the button's, not loose text of the panel that a screen reader reads on entering it
    QCOMPARE(summary->relations(QAccessible::Controller).value(0).first->object(), panel.btnOpenAppFile);
    QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(panel.lbAppSummary->Announcer());
    QVERIFY(panel.lbAppSummary->Announcer()->isVisible());
    QCOMPARE(announced->role(), QAccessible::Notification);
    QCOMPARE(announced->text(QAccessible::Name), "Application file content: " + told);
    // An empty summary hides the label altogether, unlike the status line, which stays on view
    // even when it is empty.
    panel.SetAppFileSummary(QString());
    QVERIFY(!shown->isVisible());
}

// The line is the window's status bar, which a screen reader's "read status bar" finds, named
// by the sentence as it is spoken and with no children (its announcer would say it twice).
// Each outcome is announced anew, a repeated one too, except one a message box says; the first
// outcome of all is such a one here, which shows the line without announcing it.
void LoadingPanelTest::statusLineIsReadAndAnnounced()
{
    TdlgLoading panel;
    panel.show();
    // On view from the start, empty: a screen reader that first met it hidden would never
    // take it for visible again.
    QVERIFY(panel.lbStatus->isVisible());
    QVERIFY(panel.lbStatus->text().isEmpty());
    QVERIFY(!panel.lbStatus->Announcer()->isVisible());
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(panel.lbStatus);
    QCOMPARE(line->role(), QAccessible::StatusBar);
    // The rows cover the cases that differ: an outcome told by a message box, first and last; a
    // plain one; the same one twice running; and one whose spoken form is not the shown one. Where
    // Spoken is left out, the shown text is spoken.
    const QList<TStatusText> outcomes{
        {.Shown = QStringLiteral("Write error: The file is gone."), .SaidByABox = true},
        {.Shown = QStringLiteral("COM7 is open; choose the module and press Connect")},
        {.Shown = QStringLiteral("Connected to ID #2 on COM7")},
        {.Shown = QStringLiteral("Connected to ID #2 on COM7")},
        {.Shown = QStringLiteral("app.xml written, 00:01:14"), .Spoken = QStringLiteral("app.xml written, 1 minute 14 seconds")},
        {.Shown = QStringLiteral("Read error: No reply."), .SaidByABox = true},
    };
    // Listening starts after the panel is shown, so that just the outcomes are recorded. Of the
    // six, two are told by a box, which leaves four notifications, the repeated sentence counted
    // twice.
    TToldToScreenReaders told;
    QStringList expected;
    for (const TStatusText &outcome : outcomes) {
        const QString spoken = outcome.Spoken.isEmpty() ? outcome.Shown : outcome.Spoken;
        panel.SetStatusText(outcome);
        QVERIFY(panel.lbStatus->isVisible());
        QCOMPARE(panel.lbStatus->text(), outcome.Shown);
        QCOMPARE(panel.lbStatus->toolTip(), outcome.Shown);
        // The eye and the ear get different forms: the text and the tool tip keep "00:01:14",
        // while the accessible name says "1 minute 14 seconds".
        QCOMPARE(line->text(QAccessible::Name), spoken);
        QCOMPARE(line->childCount(), 0);
        if (!outcome.SaidByABox)
            expected << "notification " + spoken;
    }
    QCOMPARE(told.Notifications(), expected);
}

// A port that closed by itself (its device went away) unticks the box, and the buttons follow.
void LoadingPanelTest::portHeldFollowsThePresenter()
{
    PanelFixture f;
    f.Panel.chbHoldPort->click();
    QTest::mouseClick(f.Panel.btnConnect, Qt::LeftButton);
    // The box is cleared before the status is applied, so that both Connect and Disconnect are
    // decided with the port gone. No click takes part, since the user did nothing.
    f.Panel.SetPortHeld(false);
    f.Presenter->Status.Connected = false;
    f.Panel.ApplyStatus(f.Presenter->Status);
    QVERIFY(!f.Panel.chbHoldPort->isChecked());
    // The box stays enabled so that the user can try to open the port again.
    QVERIFY(f.Panel.chbHoldPort->isEnabled());
    QVERIFY(!f.Panel.btnConnect->isEnabled());
    QVERIFY(!f.Panel.btnDisconnect->isEnabled());
}

// A focused control that is disabled hands the focus on before it goes, in one move, to the
// control a user takes next: never out of the panel (where Qt would send it, to a header
// arrow, and the next Space would slide the panel away).
void LoadingPanelTest::focusGoesWhereTheUserGoesNext_data()
{
    QTest::addColumn<QString>("before");    // "port held", "connected", "connected with a file"
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("then");      // "Connect", "Disconnect", "line gone"
    QTest::addColumn<QString>("next");
    QTest::newRow("Connect") << "port held" << "btnConnect" << "Connect" << "btnOpenAppFile";
    QTest::newRow("Disconnect") << "connected" << "btnDisconnect" << "Disconnect" << "btnConnect";
    QTest::newRow("line gone before Connect") << "port held" << "btnConnect" << "line gone" << "chbHoldPort";
    QTest::newRow("line gone while connected") << "connected" << "btnDisconnect" << "line gone" << "chbHoldPort";
    QTest::newRow("line gone at Write") << "connected with a file" << "btnWriteApp" << "line gone" << "chbHoldPort";
}

void LoadingPanelTest::focusGoesWhereTheUserGoesNext()
{
    QFETCH(QString, before);
    QFETCH(QString, focused);
    QFETCH(QString, then);
    QFETCH(QString, next);
    // Keyboard focus needs an active window, so the panel is placed in one here, together with
    // another control that can take the focus. Until the window is active hasFocus() is false, and
    // the checks below would mean nothing.
    TPanelInAWindow<TdlgLoading> f;
    QVERIFY(QTest::qWaitForWindowActive(&f.Window));
    f.Panel->chbHoldPort->click();
    // Both connected cases pass through here; the one with a file then chooses it as well, which
    // is what enables Write and lets it take the focus.
    if (before != "port held")
        f.Panel->btnConnect->click();
    if (before == "connected with a file")
        f.Panel->btnOpenAppFile->click();
    auto *control = f.Panel->findChild<QWidget *>(focused);
    control->setFocus();
    QVERIFY(control->hasFocus());

    // The recorder is created after the setup, so the focus moves made to get here are not
    // counted.
    TToldToScreenReaders told;
    if (then == "Connect")
        f.Panel->btnConnect->click();
    else if (then == "Disconnect")
        f.Panel->btnDisconnect->click();
    else
        f.LoseTheLine();
    QVERIFY(!control->isEnabled());
    QCOMPARE(QApplication::focusWidget()->objectName(), next);
    const QString name = QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
    // Exactly one focus event may be told, the one for the final control. A stop on the way, even
    // a brief one, would be read out and would add a second entry.
    QCOMPARE(told.Told.filter(QRegularExpression("^focus ")), QStringList{"focus " + name});
}

// The list's line is asked for whenever the list takes the focus, and goes with the focus; the
// presenter's sentence is shown and announced under the list.
void LoadingPanelTest::moduleLineIsToldWithTheFocus()
{
    TPanelInAWindow<TdlgLoading> f;
    QVERIFY(QTest::qWaitForWindowActive(&f.Window));
    f.Panel->cbMCU->setFocus();
    // Taking the focus asks the presenter for the line once. The sentence itself is supplied by
    // the test below, through SetModuleLine.
    QCOMPARE(f.Presenter->ModuleDescribed, 1);
    TToldToScreenReaders told;
    f.Panel->SetModuleLine(QStringLiteral("ID #2 on COM7; press Connect."));
    QVERIFY(f.Panel->lbModule->isVisible());
    QCOMPARE(f.Panel->lbModule->text(), QStringLiteral("ID #2 on COM7; press Connect."));
    QCOMPARE(told.Notifications(), QStringList{"notification ID #2 on COM7; press Connect."});
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(f.Panel->lbModule);
    QCOMPARE(line->relations(QAccessible::Controller).value(0).first->object(), f.Panel->cbMCU);

    f.Arrow->setFocus();
    QVERIFY(!f.Panel->lbModule->isVisible());
    f.Panel->cbMCU->setFocus();
    // Coming back to the list asks again instead of showing the old sentence, as the port or the
    // connection may have changed in the meantime.
    QCOMPARE(f.Presenter->ModuleDescribed, 2);
}

// Creates the QApplication that widgets need and runs the slots. The class is declared in a source
// file, so the moc output has to be included below it, or its meta-object would be missing at link
// time.
QTEST_MAIN(LoadingPanelTest)
#include "tst_LoadingPanel.moc"
