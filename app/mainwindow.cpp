/*
 * Builds the main window in code and joins it to the objects that talk to the radio. The
 * constructor picks the services to use, creates the controls at fixed pixel positions, makes the
 * link, port, scan, frequency and reply objects around them, then wires events and fills in ports
 * and language. After that the handlers here stay thin: a click or timer tick passes to one of
 * those objects or sends a command through SendCommand, and replies come back from the device
 * through the dispatcher. ApplyLanguage rewrites the captions at any time, so state shown in a
 * caption has to survive it.
 */
#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QStatusBar>
#include <QTabBar>
#include <QMenuBar>
#include <algorithm>

#include "app/accessiblenames.h"
#include "app/appicon.h"
#include "app/caretblink.h"
#include "app/frequencywiring.h"
#include "app/menukeys.h"
#include "app/portitemdelegate.h"
#include "app/stationtexts.h"
#include "app/profilewindow.h"
#include "app/toolmodule.h"
#include "app/trafficmonitor.h"
#include "link/codes.h"
#include "link/commands.h"
#include "link/fixedtexts.h"
#include "link/protocol.h"
#include "platform/handler.h"
#include "platform/qzcommdevice.h"
#include "platform/widgets/qtfiledialogs.h"
#include "platform/widgets/qtmessagebox.h"

// The window constructed last. The destructor clears it only while it still points at the window
// being destroyed, so an older window going away does not hide a newer one.
TForm1* Form1 = nullptr;

namespace {
// The lists' items from the protocol table: "9600", "9600bps", "None", "0DB".
QStringList BitRateItems(const char* suffix) {
    // Keeps the order of the table, so the index of an item in a list is also the index of its
    // rate in protocol::BitRates.
    QStringList items;
    for (int baud : protocol::BitRates) items << QString::number(baud) + QLatin1String(suffix);
    return items;
}
// One item per table row, in row order; text picks the caption out of a row. The caption is read
// as Latin-1, so a table with other characters would need a different conversion.
template <class Table, class Text>
QStringList Items(const Table& table, Text text) {
    QStringList items;
    for (const auto& row : table) items << QLatin1String(text(row));
    return items;
}
// Built once during static initialisation. Code elsewhere passes plain indexes between these lists
// and the protocol tables (the baud and parity offered by AnswerWatch, for one), so items may not
// be sorted, left out or added here alone.
const QStringList kBaudItems = BitRateItems("");
const QStringList kRateItems = BitRateItems("bps");
const QStringList kParityItems = Items(protocol::Parities, [](const auto& p) { return p.caption; });
const QStringList kPowerItems = Items(protocol::PowerNames, [](const char* name) { return name; });

// Families asked for the window: the designed face first, then faces that show Chinese, in
// the order that suits the language (Traditional Chinese glyph shapes for Traditional text).
QStringList FontFamilies(int lang) {
    // Each list also names a face of the other Chinese script further down, so a system with just
    // one CJK font installed still shows the text, if with less fitting glyph shapes.
    if (lang == LANG_TRADITIONAL)
        return {"Microsoft Sans Serif", "Noto Sans CJK TC", "Noto Sans TC", "AR PL UMing TW",
                "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Sans Serif"};
    return {"Microsoft Sans Serif", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans SC",
            "Noto Sans CJK TC", "Sans Serif"};
}

// The designed client area. It sets the window's first size; it asks for no minimum, so the
// window can be made smaller, which hides part of the controls and moves none.
class ClientArea : public QWidget {
public:
    using QWidget::QWidget;
    // The tab control ends at 191 + 505 = 696 across and 6 + 477 = 483 down, which leaves margins
    // of 5 and 6 pixels.
    QSize sizeHint() const override { return {701, 489}; }
};
}  // namespace

// Ties a handler to the window's message box through Guarded. box_ is dereferenced at the time of
// wrapping, not of the call, so it must be set before the first use; the constructor sets it
// before WireEvents. The result can be connected to a signal or called on the spot, as showEvent
// and closeEvent do.
template <class F>
auto TForm1::Guard(F f) {
    return Guarded(*box_, std::move(f));
}

// Connects a button by its number, so the button must have been created already. With the window
// as context object, the connection ends with the window.
template <class F>
void TForm1::OnClick(int button, F handler) {
    connect(Buttons[button], &QPushButton::clicked, this, Guard([this, handler] { (this->*handler)(); }));
}

// The order of the steps matters. The services come first because CreateControls asks langId_ for
// the start-up font. The controls come next because the objects after them take references to
// panels, timers and group boxes. WireEvents needs those objects, and the port list and language
// come last because they write to nearly all of it.
TForm1::TForm1(TFormSeams seams, QWidget* parent) : QMainWindow(parent) {
    Form1 = this;
    // A service passed in by the caller is used but not owned; the window makes and owns one only
    // where the caller gave none. The plain pointers set below hide that difference from the rest
    // of the class.
    if (!seams.messageBox) ownBox_ = std::make_unique<QtMessageBox>(this);
    if (!seams.fileDialogs) ownDialogs_ = std::make_unique<QtFileDialogs>(this);
    if (!seams.portLister) ownLister_ = std::make_unique<WatchedPortLister>();
    if (!seams.langIdSource) ownLangId_ = std::make_unique<SystemLangIdSource>();
    if (!seams.device) ownDevice_ = std::make_unique<TQzCommDevice>();
    box_ = seams.messageBox ? seams.messageBox : ownBox_.get();
    dialogs_ = seams.fileDialogs ? seams.fileDialogs : ownDialogs_.get();
    lister_ = seams.portLister ? seams.portLister : ownLister_.get();
    langId_ = seams.langIdSource ? seams.langIdSource : ownLangId_.get();
    device_ = seams.device ? seams.device : ownDevice_.get();
    lastFolder_ = std::make_unique<LastFolderDialogs>(*dialogs_);
    device_->setObjectName("QzCommDevice1");
    lister_->Prefetch();  // FillPortList() below takes the result

    CreateControls();
    link_ = std::make_unique<RadioLink>(*device_, *box_, linkHost_);
    // The parent of panel 1 is the strip that holds the panels. AnswerWatch puts its action button
    // there and copies the panel's top and height, so the status bar must be laid out by now.
    answers_ =
        std::make_unique<AnswerWatch>(*link_, *StatusPanels[1], *StatusPanels[1]->parentWidget());
    // These four are the read and write buttons of the two frequency blocks, which stay disabled
    // while a block runs.
    progress_ = std::make_unique<BlockProgress>(
        *StatusPanels[3], QList<QPushButton*>{Buttons[13], Buttons[14], Buttons[15], Buttons[16]});
    dispatcher_ = std::make_unique<ReplyDispatcher>(*device_, *Timer2);
    port_ = std::make_unique<PortControl>(*device_, *box_, portHost_);
    detect_ = std::make_unique<DetectScan>(*link_, *port_, *Timer1, detectHost_);
    air_ = std::make_unique<AirChange>(*link_, *Timer3, *Timer4, airChangeHost_);
    freq_ = std::make_unique<FrequencyWiring>(GroupBox5, GroupBox6, *link_, linkHost_,
                                              blockHost_, *lastFolder_);
    // Before the window's own handler of a lost device, which may wait in a message box.
    reopen_ = std::make_unique<PortReopener>(*device_, *port_, reopenHost_);
    WireEvents();
    new MenuKeys(*this, *N6, *N5);

    FillPortList();
    // Runs once everything ApplyLanguage touches exists, answers_ and progress_ included. It also
    // rewrites the port details that FillPortList has just shown, now in the chosen language.
    ChooseStartupLanguage();
    // The first size holds the designed client area below the menu captions just set.
    ensurePolished();
    resize(sizeHint());
    // Owned by the window through its parent, so it is destroyed with the window and then gives
    // the platform its own blink time back if blinking was stopped.
    new CaretBlinkTimeout(CaretBlinkTimeout::kDefaultTimeoutMs, this);
}

TForm1::~TForm1() {
    delete monitor_;  // it taps the link, which goes before the window's children do
    // The same (the signal window stops the radio's test while the port is open).
    for (ToolHooks* tool : std::exchange(tools_, {})) delete tool;
    // No event may reach a half destroyed window: the controls still emit signals while they
    // are destroyed (a line edit losing focus finishes its editing), and so may the device.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    // The device is not among the window's children, so the loop above does not reach it, and one
    // passed in by the caller can live on after the window.
    device_->disconnect(this);
    if (Form1 == this) Form1 = nullptr;
}

// ---- controls -------------------------------------------------------------------------

QPushButton* TForm1::NewButton(int n, QWidget* parent, int x, int y, int w, int h) {
    // The number serves as object name and as index: WireEvents and ApplyLanguage find the button
    // through Buttons[n]. Most buttons get their caption only from ApplyLanguage.
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("Button%1").arg(n));
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    Buttons[n] = b;
    return b;
}

EditCombo* TForm1::NewCombo(const char* name, QWidget* parent, int x, int y, int w,
                            const QStringList& items, int selected) {
    auto* c = new EditCombo(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, 21);
    c->addItems(items);
    // Set after the items go in, even for -1: Qt selects the first item by itself when items are
    // added to an empty box.
    c->setCurrentIndex(selected);
    // An editable box has a text as well as an index. A list that starts with nothing chosen must
    // show no text either, since Button24Click judges by the text whether a level was chosen.
    if (selected < 0) c->ClearSelection();
    return c;
}

QLineEdit* TForm1::NewEdit(const char* name, QWidget* parent, int x, int y, int w,
                           const QString& text) {
    auto* e = new QLineEdit(parent);
    // For the channel edits the name carries meaning: ChannelEdits finds them by it, so "TxEdit5"
    // is what makes an edit the transmit edit of channel 5.
    e->setObjectName(name);
    e->setGeometry(x, y, w, 21);
    e->setText(text);
    return e;
}

QLabel* TForm1::NewLabel(const char* name, QWidget* parent, int x, int y, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->move(x, y);
    // No layout manages the labels, so the size is taken from the text here. A label created with
    // an empty caption is measured again when ApplyLanguage fills it.
    l->adjustSize();
    return l;
}

QGroupBox* TForm1::NewGroup(const char* name, QWidget* parent, int x, int y, int w, int h) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    return g;
}

void TForm1::CreateControls() {
    // Creation order is also Qt's default Tab order, so moving one of the steps below changes how
    // the keyboard walks through the window.
    setObjectName("Form1");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The faces of the start-up language already: a large CJK face is then loaded once.
    QFont font;
    font.setFamilies(FontFamilies(LangIndexForLangId(langId_->LangId())));
    // In pixels, not points, because the controls have fixed pixel positions: a point size would
    // grow with the screen's resolution and no longer fit them.
    font.setPixelSize(11);
    // Set before any control exists, since NewLabel measures its text as soon as the label is
    // made.
    setFont(font);

    auto* client = new ClientArea(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    Image1 = new QLabel(client);
    Image1->setObjectName("Image1");
    Image1->setGeometry(6, -72, 689, 73);
    Image1->setVisible(false);

    CreatePortGroup(client);
    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(191, 6, 505, 477);
    // The three tabs get their indexes 0, 1 and 2 from this order. ApplyLanguage captions them and
    // FormShow hides the last one by these numbers.
    CreateParametersTab();
    CreateFrequencyTab();
    CreateFactoryTab();
    PageControl1->setCurrentIndex(0);
    CreateDetectGroup(client);
    CreateStatusBar();
    CreateMenu();
    CreateTimers();

    move(320, 118);
}

void TForm1::CreatePortGroup(QWidget* client) {
    GroupBox1 = NewGroup("GroupBox1", client, 8, 5, 177, 185);
    Label1 = NewLabel("Label1", GroupBox1, 8, 28, {});
    ComboBox1 = NewCombo("ComboBox1", GroupBox1, 72, 24, 81, {}, -1);
    Label2 = NewLabel("Label2", GroupBox1, 8, 52, {});
    ComboBox2 = NewCombo("ComboBox2", GroupBox1, 72, 48, 81, kBaudItems, 3);
    Label3 = NewLabel("Label3", GroupBox1, 8, 76, {});
    // With the selections here and below the boxes start at 8 data bits, no parity and 1 stop bit
    // (indexes 1, 0 and 0).
    ComboBox3 = NewCombo("ComboBox3", GroupBox1, 72, 72, 81, {"7", "8", "9"}, 1);
    Label4 = NewLabel("Label4", GroupBox1, 8, 100, {});
    ComboBox4 = NewCombo("ComboBox4", GroupBox1, 72, 96, 81, kParityItems, 0);
    Label5 = NewLabel("Label5", GroupBox1, 8, 124, {});
    ComboBox5 = NewCombo("ComboBox5", GroupBox1, 72, 120, 81, {"1", "2"}, 0);
    // Needs a caption now, unlike most buttons: ApplyLanguage reads this text to learn whether the
    // port is open. An empty one would match no language's word for open, and the button would
    // start out offering to close.
    NewButton(1, GroupBox1, 64, 152)->setText(LangText(TXT_OPEN, LANG_SIMPLIFIED));
}

void TForm1::CreateDetectGroup(QWidget* client) {
    GroupBox13 = NewGroup("GroupBox13", client, 8, 210, 177, 271);
    NewButton(2, GroupBox13, 48, 24, 75, 49);
    Memo1 = new LogMemo(GroupBox13);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 80, 161, 185);
}

void TForm1::CreateParametersTab() {
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    // The page is made without a parent; addTab gives it to the tab widget, which deletes it
    // later. The other two pages work the same way.
    PageControl1->addTab(TabSheet1, QString());

    GroupBox2 = NewGroup("GroupBox2", TabSheet1, 16, 8, 457, 65);
    // Hidden, but it has to exist: ApplyLanguage and WireEvents go through lists of button numbers
    // and use Buttons[n] unchecked. The same holds for the other hidden buttons.
    NewButton(3, GroupBox2, 16, 24)->setVisible(false);
    ComboBox6 = NewCombo("ComboBox6", GroupBox2, 96, 26, 105, kRateItems, -1);
    ComboBox8 = NewCombo("ComboBox8", GroupBox2, 232, 26, 105, kParityItems, -1);
    NewButton(4, GroupBox2, 352, 24);

    GroupBox3 = NewGroup("GroupBox3", TabSheet1, 16, 72, 457, 65);
    NewButton(5, GroupBox3, 72, 24);
    ComboBox7 = NewCombo("ComboBox7", GroupBox3, 184, 26, 137, kRateItems, -1);
    NewButton(6, GroupBox3, 352, 24);

    GroupBox4 = NewGroup("GroupBox4", TabSheet1, 16, 136, 457, 65);
    NewButton(7, GroupBox4, 72, 24);
    Edit1 = NewEdit("Edit1", GroupBox4, 184, 26, 121, "1");
    UpDown1 = new UpDown(Edit1, 1, 255, 1, GroupBox4);
    UpDown1->setObjectName("UpDown1");
    NewButton(8, GroupBox4, 352, 24);

    GroupBox12 = NewGroup("GroupBox12", TabSheet1, 16, 200, 457, 65);
    NewButton(23, GroupBox12, 72, 24);
    ComboBox10 = NewCombo("ComboBox10", GroupBox12, 184, 26, 137, kPowerItems, -1);
    NewButton(24, GroupBox12, 352, 24);

    GroupBox8 = NewGroup("GroupBox8", TabSheet1, 16, 264, 457, 89);
    NewButton(11, GroupBox8, 72, 24)->setVisible(false);
    // ApplyLanguage replaces the texts of items 0 and 1 in place, so both must be there from the
    // start; the language used here matters little. The item index is what Button12Click turns
    // into the mode byte.
    ComboBox9 = NewCombo("ComboBox9", GroupBox8, 184, 26,  137,
                         {LangText(TXT_MODE_0, LANG_SIMPLIFIED), LangText(TXT_MODE_1, LANG_SIMPLIFIED)}, -1);
    NewButton(12, GroupBox8, 352, 24);
    Label42 = NewLabel("Label42", GroupBox8, 72, 60, {});
    Edit3 = NewEdit("Edit3", GroupBox8, 184, 56, 97, {});
    // Two hexadecimal digits make up the single byte that Button25Click sends.
    new TypedLengthLimit(Edit3, 2);
    Label43 = NewLabel("Label43", GroupBox8, 288, 60, QStringLiteral("（HEX）"));
    NewButton(25, GroupBox8, 352, 54);
    for (QWidget* w : {static_cast<QWidget*>(Label42), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(Label43), static_cast<QWidget*>(Buttons[25])})
        w->setVisible(false);
    // Both start disabled; ComboBox9Change enables them when the user moves to a mode other than
    // item 0.
    Edit3->setEnabled(false);
    Buttons[25]->setEnabled(false);

    GroupBox15 = NewGroup("GroupBox15", TabSheet1, 16, 352, 457, 65);
    NewButton(28, GroupBox15, 72, 24)->setText(FixedText::Send);
    Buttons[28]->setVisible(false);
    Edit5 = NewEdit("Edit5", GroupBox15, 184, 26, 121, "1");
    UpDown3 = new UpDown(Edit5, 1, 32, 1, GroupBox15);
    UpDown3->setObjectName("UpDown3");
    NewButton(29, GroupBox15, 352, 24);
}

// Labels are numbered in a run of 18 per group: the transmit heading, 16 row numbers, the receive
// heading. With firstLabel 6 that is 6, 7 to 22 and 6 + 17 = 23; with 24 it is 24, 25 to 40 and
// 41. ApplyLanguage captions the headings by the numbers 6, 24, 23 and 41, so a change of
// numbering must be made there too.
void TForm1::CreateFrequencyGroup(QGroupBox* group, int firstChannel, int firstLabel) {
    // Child order matters: the channel edits are found by visiting the group's children.
    const QString txHead = QStringLiteral("Label%1").arg(firstLabel);
    Labels[firstLabel] = NewLabel(qPrintable(txHead), group, 56, 16, {});
    for (int row = 0; row < 16; ++row) {
        const int number = firstLabel + 1 + row;
        Labels[number] = NewLabel(qPrintable(QStringLiteral("Label%1").arg(number)), group, 16,
                                  36 + row * 24, QStringLiteral("%1：").arg(firstChannel + row));
    }
    const int rxHead = firstLabel + 17;
    Labels[rxHead] = NewLabel(qPrintable(QStringLiteral("Label%1").arg(rxHead)), group, 136, 16, {});
    for (int row = 0; row < 16; ++row) {
        const int ch = firstChannel + row;
        // All 16 transmit edits are made before the first receive edit. Child order is also the
        // order of the configuration file, so the file holds TxEdit1 to TxEdit16, RxEdit1 to
        // RxEdit16, then the second group alike. Merging the two loops would make existing files
        // load into the wrong edits.
        TxEdits[ch] = NewEdit(qPrintable(QStringLiteral("TxEdit%1").arg(ch)), group, 48,
                              32 + row * 24, 73, {});
        new TypedLengthLimit(TxEdits[ch], 9);
    }
    for (int row = 0; row < 16; ++row) {
        const int ch = firstChannel + row;
        RxEdits[ch] = NewEdit(qPrintable(QStringLiteral("RxEdit%1").arg(ch)), group, 136,
                              32 + row * 24, 73, {});
        new TypedLengthLimit(RxEdits[ch], 9);
    }
}

void TForm1::CreateFrequencyTab() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, QString());
    GroupBox5 = NewGroup("GroupBox5", TabSheet2, 8, 0, 233, 449);
    CreateFrequencyGroup(GroupBox5, 1, 6);
    NewButton(13, GroupBox5, 32, 418);
    NewButton(14, GroupBox5, 136, 418)->setVisible(false);
    GroupBox6 = NewGroup("GroupBox6", TabSheet2, 256, 0, 233, 449);
    // The split at channel 17 must agree with ChannelEdits::GroupOf, which looks for channels from
    // 17 on in the second group.
    CreateFrequencyGroup(GroupBox6, 17, 24);
    NewButton(15, GroupBox6, 32, 418);
    NewButton(16, GroupBox6, 136, 418)->setVisible(false);
    for (QGroupBox* group : {GroupBox5, GroupBox6}) new FitHeightToParent(group);
}

void TForm1::CreateFactoryTab() {
    // Built in full like the other pages although FormShow hides its tab, so its controls are
    // there for the code that captions, names and wires them.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addTab(TabSheet3, QString());

    GroupBox7 = NewGroup("GroupBox7", TabSheet3, 8, 8, 481, 105);
    NewButton(9, GroupBox7, 24, 32);
    NewButton(10, GroupBox7, 128, 32);
    NewButton(17, GroupBox7, 232, 32);
    NewButton(18, GroupBox7, 336, 24, 75, 41);
    Edit2 = NewEdit("Edit2", GroupBox7, 24, 72, 121, {});
    Edit2->setVisible(false);

    GroupBox9 = NewGroup("GroupBox9", TabSheet3, 8, 120, 481, 161);
    GroupBox10 = NewGroup("GroupBox10", GroupBox9, 16, 24, 217, 121);
    NewButton(19, GroupBox10, 24, 32);
    NewButton(20, GroupBox10, 120, 32);
    GroupBox11 = NewGroup("GroupBox11", GroupBox9, 248, 24, 217, 121);
    NewButton(21, GroupBox11, 24, 32);
    NewButton(22, GroupBox11, 120, 32);

    GroupBox14 = NewGroup("GroupBox14", TabSheet3, 8, 288, 481, 65);
    GroupBox14->setTitle(QStringLiteral("工作信道"));
    NewButton(26, GroupBox14, 72, 24)->setText(QStringLiteral("读取"));
    Edit4 = NewEdit("Edit4", GroupBox14, 184, 26, 121, "1");
    UpDown2 = new UpDown(Edit4, 1, 255, 1, GroupBox14);
    UpDown2->setObjectName("UpDown2");
    NewButton(27, GroupBox14, 352, 24)->setText(QStringLiteral("设置"));
}

void TForm1::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    // The panels stand at fixed places on a strip that the bar may cut short, so the window can
    // be made narrower than the four panels without moving them.
    auto* strip = new QWidget(bar);
    strip->setObjectName("StatusPanels");
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With a gap of 2 the panels start at 0, 102, 304 and 506, and the last ends at 556.
    // AnswerWatch places its button at 560, so widening a panel here would push it under that
    // button.
    const int widths[4] = {100, 200, 200, 50};
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(strip);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setGeometry(x, 0, widths[i], panel->sizeHint().height());
        x += widths[i] + 2;
        StatusPanels[i] = panel;
    }
    // The panels are placed by hand, so the strip gets no height from a layout and takes that of a
    // panel. Any of the four would do, as each has the height its own size hint gave while empty.
    strip->setFixedHeight(StatusPanels[0]->height());
    bar->addWidget(strip, 1);
}

void TForm1::CreateMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto newMenu = [&](const char* name) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto newItem = [&](QMenu* menu, const char* name, const QString& caption, bool checkable) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    N1 = newMenu("N1");
    // Each language is named in itself and ApplyLanguage leaves these three captions alone, so
    // users can find their own language whichever one is showing.
    N2 = newItem(N1, "N2", QStringLiteral("简体中文"), true);
    N3 = newItem(N1, "N3", QStringLiteral("繁體中文"), true);
    English1 = newItem(N1, "English1", QStringLiteral("English"), true);
    N4 = newMenu("N4");
    N5 = newItem(N4, "N5", {}, false);
    N6 = newItem(N4, "N6", {}, false);
    N7 = newMenu("N7");
    N8 = newItem(N7, "N8", {}, false);
    ToolsMenu = newMenu("ToolsMenu");
    TrafficMonitorItem = newItem(ToolsMenu, "TrafficMonitorItem", {}, false);
    SignalItem = newItem(ToolsMenu, "SignalItem", {}, false);
    // Has no entry in WireEvents: Qt flips the check mark of a checkable item by itself, and the
    // mark is the setting.
    ReopenItem = newItem(ToolsMenu, "ReopenItem", {}, true);
    ReopenItem->setChecked(true);
    StationItem = newItem(ToolsMenu, "StationItem", {}, false);
    ProfileItem = newItem(ToolsMenu, "ProfileItem", {}, false);
}

void TForm1::CreateTimers() {
    auto newTimer = [&](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        // Qt's default coarse timers may be off by 5 percent, which is 50 ms for a timer of one
        // second.
        t->setTimerType(Qt::PreciseTimer);
        return t;
    };
    Timer1 = newTimer("Timer1", 1000);
    Timer2 = newTimer("Timer2", 100);
    Timer3 = newTimer("Timer3", 200);
    Timer4 = newTimer("Timer4", 1000);
    // Only this one runs from the start. Timer1 is handed to the detection scan, Timer3 and Timer4
    // to the over-the-air change, and they are left stopped here.
    Timer2->start();
}

void TForm1::WireEvents() {
    ComboBox1->OnUserChange(this, Guard([this] { ComboBox1Change(); }));
    connect(ComboBox1, &EditCombo::AboutToShowPopup, this, Guard([this] { ComboBox1DropDown(); }));
    for (EditCombo* c : {ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        c->OnUserChange(this, Guard([this] { ComboBox2Change(); }));
    ComboBox9->OnUserChange(this, Guard([this] { ComboBox9Change(); }));

    using H = void (TForm1::*)();
    const std::pair<int, H> clicks[] = {
        {1, &TForm1::Button1Click},   {2, &TForm1::Button2Click},   {3, &TForm1::Button3Click},
        {4, &TForm1::Button4Click},   {5, &TForm1::Button5Click},   {6, &TForm1::Button6Click},
        {7, &TForm1::Button7Click},   {8, &TForm1::Button8Click},   {9, &TForm1::Button9Click},
        {10, &TForm1::Button10Click}, {12, &TForm1::Button12Click}, {13, &TForm1::Button13Click},
        {14, &TForm1::Button14Click}, {15, &TForm1::Button15Click}, {16, &TForm1::Button16Click},
        {17, &TForm1::Button17Click}, {18, &TForm1::Button18Click}, {19, &TForm1::Button19Click},
        {20, &TForm1::Button20Click}, {21, &TForm1::Button21Click}, {22, &TForm1::Button22Click},
        {23, &TForm1::Button23Click}, {24, &TForm1::Button24Click}, {25, &TForm1::Button25Click},
        {26, &TForm1::Button26Click}, {27, &TForm1::Button27Click}, {28, &TForm1::Button28Click},
        {29, &TForm1::Button29Click},
    };
    for (const auto& [n, h] : clicks) OnClick(n, h);

    const std::pair<QAction*, H> items[] = {
        {N2, &TForm1::N2Click}, {N3, &TForm1::N3Click}, {English1, &TForm1::English1Click},
        {N5, &TForm1::N5Click}, {N6, &TForm1::N6Click}, {N8, &TForm1::N8Click},
        {TrafficMonitorItem, &TForm1::TrafficMonitorItemClick},
        {StationItem, &TForm1::StationItemClick},
        {ProfileItem, &TForm1::ProfileItemClick},
        {SignalItem, &TForm1::SignalItemClick},
    };
    // The handler is copied into the lambda (h = h) because the table is a local that is gone by
    // the time an action is triggered. The timers below do the same.
    for (const auto& [a, h] : items)
        connect(a, &QAction::triggered, this, Guard([this, h = h] { (this->*h)(); }));

    const std::pair<QTimer*, H> timers[] = {
        {Timer1, &TForm1::Timer1Timer}, {Timer2, &TForm1::Timer2Timer},
        {Timer3, &TForm1::Timer3Timer}, {Timer4, &TForm1::Timer4Timer},
    };
    for (const auto& [t, h] : timers)
        connect(t, &QTimer::timeout, this, Guard([this, h = h] { (this->*h)(); }));

    connect(device_, &ICommDevice::Package, this, Guard([this](int type) { QzCommDevice1Package(type); }));
    connect(device_, &ICommDevice::CommNotify, this, Guard([this](int type) { QzCommDevice1CommNotify(type); }));
    connect(device_, &ICommDevice::DeviceLost, this,
            Guard([this](const PortCause& cause) { QzCommDevice1Lost(cause); }));
    // The watch sees each reply first: the window's effect of it may send the next frame, or
    // fail with a message that ends the package's handling.
    dispatcher_->Replies().Add([this](const RadioReply& reply) { answers_->OnReply(reply); });
    dispatcher_->Replies().Add([this](const RadioReply& reply) { replyEffects_.OnReply(reply); });
    dispatcher_->RssiLines().Add([this](const QString& line) { Memo1->AddLine(line); });
    // The button beside the status panels leads to the same handlers as the controls themselves,
    // so a scan started there is no different from one started by button 2.
    connect(answers_.get(), &AnswerWatch::DetectWanted, this, Guard([this] { Button2Click(); }));
    connect(answers_.get(), &AnswerWatch::UseSettingsWanted, this,
            Guard([this](int baud, int parity) { UseRadioSettingsClick(baud, parity); }));
}

// ---- start-up ---------------------------------------------------------------------------

void TForm1::FillPortList() {
    const QStringList names = lister_->PortNames();
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // On an empty list Qt leaves the index at -1, so this needs no check of its own.
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setItemDelegate(new PortItemDelegate(ComboBox1));
    // Read after PortNames, because the details belong to the list fetched last.
    knownPorts_ = lister_->KnownDetails();
    ShowPortDetails();
    // The first port is only named to the device here, not opened. With no port at all the device
    // is left as it is and the user is told.
    if (!names.isEmpty())
        device_->SetPortNo(TCommSerialPortInfo::PortNo(ComboBox1->currentText()));
    else
        box_->Show(Text(TXT_NO_PORT));
}

void TForm1::ChooseStartupLanguage() {
    const int lang = LangIndexForLangId(langId_->LangId());
    // The position in this array is the language index, so the order must stay that of
    // LangIndexValue: Simplified, Traditional, English.
    const std::array<QAction*, 3> items = {N2, N3, English1};
    CheckLanguageItem(items[lang]);
    ApplyLanguage(lang);
}

void TForm1::CheckLanguageItem(QAction* item) {
    // Sets all three marks instead of just the chosen one. Qt flips the mark on a click, so
    // choosing the language already in use would otherwise leave its item unchecked.
    for (QAction* a : {N2, N3, English1}) a->setChecked(a == item);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, for example after being hidden.
    // FormShow must run once only, as it empties Edit1 and would wipe what the user typed there.
    if (shownOnce_) return;
    shownOnce_ = true;
    QTimer::singleShot(kFirstSightFallbackMs, this, &TForm1::AfterFirstSight);
    Guard([this] { FormShow(); })();
}

void TForm1::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Posted instead of called, so the work starts after this paint is finished. Several paints
    // can queue several calls before the first one runs; the flag checked in AfterFirstSight lets
    // just one through.
    if (!afterFirstSightDone_) QTimer::singleShot(0, this, &TForm1::AfterFirstSight);
}

// What the first sight of the window need not wait for: drawing the icon from its SVG at the
// sizes the window system takes (milliseconds), and the port list's watches. Done once the
// window is painted, or a second after it was shown if it is not exposed (another desktop).
void TForm1::AfterFirstSight() {
    if (afterFirstSightDone_) return;
    afterFirstSightDone_ = true;
    setWindowIcon(RadioSetupIcon());
    lister_->WatchForChanges();
}

void TForm1::FormShow() {
    PageControl1->setTabVisible(2, false);
    // Qt's tab switching by Ctrl+Tab, the arrow keys and the wheel skips disabled tabs only, not
    // hidden ones; the page itself stays enabled for the program.
    PageControl1->tabBar()->setTabEnabled(2, false);
    // Drops the "1" that the edit was created with, so the channel stays blank until there is
    // something real to show.
    Edit1->setText(QString());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Starts as true so that the window can still be closed if FormCloseQuery ends with an
    // exception before it gives an answer.
    bool canClose = true;
    Guard([&] { canClose = FormCloseQuery(); })();
    if (canClose) {
        // Waits only after the close was agreed to. Stopping the tools earlier would end their
        // work even when the window then stays open.
        for (ToolHooks* tool : tools_) tool->StopAndWait();  // every station slot ends first
        event->accept();
    } else
        event->ignore();
}

// A profile run still going is stopped first; the window closes when it has ended.
bool TForm1::FormCloseQuery() {
    if (profileWindow_ && profileWindow_->Running()) {
        // The close is refused this time and remembered. When the run ends, the handler set in
        // ProfileItemClick closes the window again, and that second attempt gets past this check
        // to the question about the over-the-air change.
        closeAfterProfileRun_ = true;
        profileWindow_->StopNow();
        return false;
    }
    return air_->MayClose();
}

// ---- language ---------------------------------------------------------------------------

void TForm1::ApplyLanguage(int index) {
    // Stored first, because ShowLinkState, ShowPortDetails and the font below read it. This method
    // runs at start-up and on each choice of a language, possibly with the port open or a transfer
    // going, so it may change wording but not state.
    LangIndex = index;
    GroupBox1->setTitle(Text(TXT_PORT_GROUP));
    Label1->setText(Text(TXT_PORT));
    Label2->setText(Text(TXT_BAUD));
    Label3->setText(Text(TXT_DATA_BITS));
    Label4->setText(Text(TXT_PARITY));
    Label5->setText(Text(TXT_STOP_BITS));
    const QString b1 = Buttons[1]->text();
    // The caption itself tells whether the port is open, and it is still in the previous language,
    // so it is compared with the word for open in all three. Going from Simplified to English, the
    // text matches at lang 0, showsOpen becomes true and the English word for open is set.
    bool showsOpen = false;
    for (int lang = 0; lang < 3; ++lang) showsOpen |= (b1 == LangText(TXT_OPEN, lang));
    Buttons[1]->setText(Text(showsOpen ? TXT_OPEN : TXT_CLOSE));
    N1->setTitle(Text(TXT_LANGUAGE));
    Buttons[2]->setText(Text(TXT_DETECT_RADIO));
    GroupBox13->setTitle(Text(TXT_DETECT_RADIO));
    for (int n : {3, 5, 7, 11, 13, 15, 23}) Buttons[n]->setText(Text(TXT_READ));
    for (int n : {4, 6, 8, 12, 24, 14, 16, 25}) Buttons[n]->setText(Text(TXT_SET));
    GroupBox2->setTitle(Text(TXT_SERIAL_RATE));
    GroupBox3->setTitle(Text(TXT_AIR_RATE));
    GroupBox4->setTitle(Text(TXT_CHANNEL));
    GroupBox12->setTitle(Text(TXT_POWER));
    GroupBox8->setTitle(Text(TXT_MODE));
    PageControl1->setTabText(0, Text(TXT_TAB_PARAMS));
    PageControl1->setTabText(1, Text(TXT_TAB_FREQS));
    PageControl1->setTabText(2, Text(TXT_TAB_FACTORY));
    GroupBox7->setTitle(Text(TXT_TEST_MODE));
    Buttons[9]->setText(Text(TXT_CARRIER_TEST));
    Buttons[17]->setText(Text(TXT_RX_TEST));
    Buttons[10]->setText(Text(TXT_01_TEST));
    Buttons[18]->setText(Text(TXT_STOP_TEST));
    GroupBox9->setTitle(Text(TXT_FREQ_ADJUST));
    GroupBox10->setTitle(Text(TXT_STEP_100HZ));
    GroupBox11->setTitle(Text(TXT_STEP_1KHZ));
    Buttons[19]->setText(Text(TXT_INCREASE));
    Buttons[21]->setText(Text(TXT_INCREASE));
    Buttons[20]->setText(Text(TXT_DECREASE));
    Buttons[22]->setText(Text(TXT_DECREASE));
    GroupBox5->setTitle(Text(TXT_FREQ_GROUP_1));
    GroupBox6->setTitle(Text(TXT_FREQ_GROUP_2));
    for (int n : {6, 24}) Labels[n]->setText(Text(TXT_TX_FREQ));
    for (int n : {23, 41}) Labels[n]->setText(Text(TXT_RX_FREQ));
    for (int n : {6, 24, 23, 41}) Labels[n]->adjustSize();
    // Replacing the item texts keeps the user's mode selection, or the text typed over it,
    // and runs no change handler.
    const int mode = ComboBox9->SelectedIndex();
    const QString typed = ComboBox9->currentText();
    ComboBox9->setItemText(0, Text(TXT_MODE_0));
    ComboBox9->setItemText(1, Text(TXT_MODE_1));
    if (mode >= 0)
        ComboBox9->setCurrentIndex(mode);
    else
        ComboBox9->setEditText(typed);
    N4->setTitle(Text(TXT_FREQ_MENU));
    N5->setText(Text(TXT_SAVE_CONFIG));
    N6->setText(Text(TXT_LOAD_CONFIG));
    N7->setTitle(Text(TXT_ABOUT_MENU));
    N8->setText(Text(TXT_ABOUT_ITEM));
    ShowConfigFile(configFile_);  // the title, with the file last loaded or saved
    Label42->setText(Text(TXT_FRAME_HEAD));
    Label42->adjustSize();
    GroupBox15->setTitle(Text(TXT_AIR_CHANGE));
    // This button also stops a running change and then shows the fixed Stop text. Overwriting that
    // would offer to send while the change is still going on.
    if (Buttons[29]->text() != FixedText::Stop) Buttons[29]->setText(Text(TXT_SEND));
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5}) l->adjustSize();
    ApplyLanguageFont();
    qtTexts_.Apply(index);  // message box buttons, file dialogs, context menus
    ToolsMenu->setTitle(OwnText(OWN_TOOLS_MENU, index));
    TrafficMonitorItem->setText(OwnText(OWN_MONITOR_ITEM, index));
    ReopenItem->setText(OwnText(OWN_REOPEN_ITEM, index));
    StationItem->setText(StationText(ST_MENU_ITEM, index));
    ProfileItem->setText(OwnText(OWN_PROFILE_ITEM, index));
    if (profileWindow_) profileWindow_->ApplyLanguage(index);
    // Must come after the captions above: most accessible names are taken from the label and group
    // texts as they stand at this moment.
    ApplyAccessibleNames(*this, index);
    if (monitor_) monitor_->ApplyLanguage(index);
    SignalItem->setText(OwnText(OWN_SIGNAL_ITEM, index));
    // Only tools opened so far are in the map. One opened later is given the current language by
    // ShowTool.
    for (ToolHooks* tool : tools_) tool->ApplyLanguage(index);
    ShowPortDetails();
    ShowLinkState();
    answers_->ApplyLanguage(index);
    progress_->ApplyLanguage(index);
}

void TForm1::ApplyLanguageFont() {
    // Starts from the window's current font, so the 11-pixel size set in CreateControls is kept
    // and just the families change.
    QFont f = font();
    f.setFamilies(FontFamilies(LangIndex));
    setFont(f);
}

void TForm1::N2Click() {
    CheckLanguageItem(N2);
    ApplyLanguage(LANG_SIMPLIFIED);
}

void TForm1::N3Click() {
    CheckLanguageItem(N3);
    ApplyLanguage(LANG_TRADITIONAL);
}

void TForm1::English1Click() {
    CheckLanguageItem(English1);
    ApplyLanguage(LANG_ENGLISH);
}

void TForm1::N8Click() { box_->Show(FixedText::About); }

void TForm1::ComboBox9Change() {
    // Only item 0 switches the frame head off. An index of -1, as with typed text that matches no
    // item, counts as a frame-head mode.
    const bool frameHeadMode = ComboBox9->SelectedIndex() != 0;
    Edit3->setEnabled(frameHeadMode);
    Buttons[25]->setEnabled(frameHeadMode);
}

// ---- port -------------------------------------------------------------------------------

void TForm1::ShowPortState(bool open) {
    Buttons[1]->setText(Text(open ? TXT_CLOSE : TXT_OPEN));
    // freq_ and reopen_ are checked because the constructor makes port_ before them, so a state
    // change could arrive while they are still null. answers_ is made before port_ and needs no
    // check.
    if (!open && freq_) freq_->Blocks().PortClosed();
    if (open && reopen_) reopen_->PortOpened();
    ShowLinkState();
    // A frame sent before the change gets no answer any more, so the wait for it is dropped here;
    // otherwise the panel would soon report a command as unanswered. An offer to move the port
    // ends here too, once the port is at the radio's settings.
    answers_->PortChanged();
    for (ToolHooks* tool : tools_) tool->PortChanged(open);
}

// Status panel 0: the port, its line settings while open ("ttyUSB0 9600 8N1"), or that it is
// closed. The port name is shortened to fit the panel; the tooltip holds the whole text.
void TForm1::ShowLinkState() {
    const QString port = device_->PortNo();
    const bool open = device_->Active();
    const QString settings = LineSettingsText(*device_);
    const QString state = open ? settings : OwnText(OWN_PORT_CLOSED, LangIndex);
    QLabel* panel = StatusPanels[0];
    const QFontMetrics fm(panel->font());
    // A framed label indents its text by half an "x" at each end.
    const int room = panel->contentsRect().width() - fm.horizontalAdvance(u'x');
    const QString tail = port.isEmpty() ? state : u' ' + state;
    // The shortened name and the rest can measure a pixel wider together than apart.
    QString text = port + tail;
    // The state text is kept whole and the name gets what is left. With a room of 90 and a tail of
    // 60 the name is cut to 30 pixels, then 29, until both fit together. If the tail alone fills
    // the room, portRoom is not positive, the loop is skipped and the label clips the text.
    int portRoom = room - fm.horizontalAdvance(tail);
    while (fm.horizontalAdvance(text) > room && portRoom > 0)
        text = fm.elidedText(port, Qt::ElideRight, portRoom--) + tail;
    panel->setText(text);
    panel->setToolTip(open ? port + u' ' + settings + u' ' + OwnText(OWN_PORT_OPEN, LangIndex)
                           : port + tail);
}

// Beside each port name, in grey, what the system knows of it (as last read with the list); the
// item text stays the name.
void TForm1::ShowPortDetails() {
    for (int i = 0; i < ComboBox1->count(); ++i) {
        // A name with no known details gives an empty entry, which leads to an empty detail and no
        // tooltip.
        const PortDetails d = knownPorts_.value(ComboBox1->itemText(i));
        QStringList parts;
        if (d.simulated) parts << OwnText(OWN_SIMULATED_RADIO, LangIndex);
        for (const QString& p : {d.description, d.manufacturer})
            if (!p.isEmpty()) parts << p;
        if (!d.serialNumber.isEmpty()) parts << QStringLiteral("S/N ") + d.serialNumber;
        // A port with description "A", manufacturer "B" and serial number "12" gives "A, B, S/N
        // 12", and the tooltip puts the port name and a colon in front. Empty parts are left out,
        // so no stray commas appear.
        const QString detail = parts.join(QStringLiteral(", "));
        ComboBox1->setItemData(i, detail, PortItemDelegate::PortDetailRole);
        const QString tip = detail.isEmpty() ? QString() : ComboBox1->itemText(i) + ": " + detail;
        ComboBox1->setItemData(i, tip, Qt::ToolTipRole);
    }
}

// A port the production station holds is not opened here as well.
void TForm1::Button1Click() {
    const auto holds = [this](const ToolHooks* t) { return t->HoldsPort(device_->PortNo()); };
    // Asked only while the port is closed: the same button closes an open port, and that must not
    // be blocked.
    if (!device_->Active() && std::any_of(tools_.cbegin(), tools_.cend(), holds)) {
        box_->Show(StationText(ST_PORT_IN_STATION, LangIndex).arg(device_->PortNo()));
        return;
    }
    port_->Toggle();
}

void TForm1::ComboBox1Change() {
    // Typed text that matches no item names the port itself: a device name or a path.
    const int index = ComboBox1->SelectedIndex();
    const QString name = index >= 0 ? ComboBox1->itemText(index) : ComboBox1->currentText();
    port_->ChangePort(TCommSerialPortInfo::PortNo(name));
    ShowLinkState();
}

void TForm1::ComboBox1DropDown() {
    // Runs just before the list opens, so ports plugged in or removed since the last time are
    // shown. Text and selection are saved first because clear() below drops both.
    const QString current = ComboBox1->currentText();
    const int selected = ComboBox1->SelectedIndex();
    const QStringList names = lister_->PortNames();
    knownPorts_ = lister_->KnownDetails();
    // With the same names the items are left untouched and only their details are refreshed.
    if (names == ComboBox1->Items()) {
        ShowPortDetails();
        return;
    }
    // Keeps the clearing and refilling from being reported as changes, since the user has not
    // chosen another port.
    QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // The selection is found again by name, as its index may have moved: "B" at 1 in A, B is at 2
    // in A, C, B. Text that was typed stays typed (-1), even if an item now matches it.
    const int again = selected >= 0 ? int(names.indexOf(current)) : -1;
    ComboBox1->setCurrentIndex(again);
    // Set last, because a change of index replaces the edit's text. A port that has vanished from
    // the list thus still shows its name.
    ComboBox1->setEditText(current);
    ShowPortDetails();
}

void TForm1::ComboBox2Change() { port_->LineSettingChanged(); }

// Through the normal port path, as if the user had chosen the two boxes.
void TForm1::UseRadioSettingsClick(int baudIndex, int parityIndex) {
    // Setting an index from code does not count as a user's change, so the handler is called by
    // hand, once, after both boxes hold their new values.
    ComboBox2->setCurrentIndex(baudIndex);
    ComboBox4->setCurrentIndex(parityIndex);
    ComboBox2Change();
}

// ---- commands ---------------------------------------------------------------------------

QString TForm1::MessageLine() const { return StatusPanels[2]->text(); }

void TForm1::WriteTypedChannel(uint8_t* params, const QString& text) const {
    // Both channel edits, Edit1 and Edit4, send through here, so the same text makes the same
    // parameters from either tab.
    WriteChannelParams(params, text, link_->ByteRangeText(text));
}

void TForm1::SendCommand(uint8_t code, int paramCount,
                         const std::function<void(uint8_t*)>& fillParams) {
    // The mark SentBy::Person is what makes AnswerWatch wait for a reply and report a missing one.
    // A command sent on the user's behalf should go through here; the scan and the block sequences
    // use the link directly and follow up their own frames.
    link_->SendCommand(code, paramCount, fillParams, SentBy::Person);
}

void TForm1::SendParamCommand(uint8_t code, uint8_t param) {
    // AnswerWatch reads the code at byte 3 and takes 6 bytes as not being parameters, so a command
    // sent this way is a frame of 7 bytes.
    SendCommand(code, 1, [param](uint8_t* p) { p[0] = param; });
}

void TForm1::Button2Click() { detect_->Start(); }

void TForm1::Button4Click() {
    // Changes the radio only; the port keeps its own line settings. When the radio confirms,
    // AnswerWatch offers to move the port as well, and accepting that ends in
    // UseRadioSettingsClick.
    SendParamCommand(CMD_SET_SERIAL,
                     SerialSettingsByte(ComboBox6->SelectedIndex(), ComboBox8->SelectedIndex()));
}

void TForm1::Button5Click() {
    // Emptied before asking, so that an old value is not taken for the radio's answer when none
    // comes. The other read buttons clear their controls for the same reason.
    ComboBox7->ClearSelection();
    SendParamCommand(CMD_READ_AIR_RATE, 0x00);
}

void TForm1::Button6Click() {
    // With no rate chosen there is no code to send.
    const auto code = AirRateCode(ComboBox7->SelectedIndex());
    if (!code) {
        box_->Show(FixedText::ChooseFirst);
        return;
    }
    // The lambda refers to the local code variable, so it is valid only during this call and must
    // not be stored by whatever fills the frame.
    SendCommand(CMD_SET_AIR_RATE, 2, [&](uint8_t* p) {
        p[0] = 0x05;
        p[1] = *code;
    });
}

void TForm1::Button7Click() {
    Edit1->setText(QString());
    SendParamCommand(CMD_READ_CHANNEL, 0x00);
}

void TForm1::Button8Click() {
    SendCommand(CMD_SET_CHANNEL, ChannelParamCount,
                [this](uint8_t* p) { WriteTypedChannel(p, Edit1->text()); });
}

void TForm1::Button9Click() { SendParamCommand(CMD_TEST_CARRIER, 0x00); }
void TForm1::Button10Click() { SendParamCommand(CMD_TEST_01, 0x00); }
void TForm1::Button12Click() { SendParamCommand(CMD_SET_MODE, ModeByte(ComboBox9->SelectedIndex())); }

void TForm1::Button17Click() {
    SendParamCommand(CMD_TEST_RX, 0x00);
    // Comes after the send: if sending fails with an exception, logging is not started. The lines
    // logged reach Memo1 through the RssiLines observer set in WireEvents.
    dispatcher_->StartRssiLogging();
}

void TForm1::Button18Click() { SendParamCommand(CMD_TEST_STOP, 0x00); }
void TForm1::Button19Click() { SendParamCommand(CMD_FREQ_UP_100, 0x00); }
void TForm1::Button20Click() { SendParamCommand(CMD_FREQ_DOWN_100, 0x00); }
void TForm1::Button21Click() { SendParamCommand(CMD_FREQ_UP_1K, 0x0A); }
void TForm1::Button22Click() { SendParamCommand(CMD_FREQ_DOWN_1K, 0x0A); }

void TForm1::Button23Click() {
    ComboBox10->ClearSelection();
    SendParamCommand(CMD_READ_POWER, 0x00);
}

void TForm1::Button24Click() {
    // Button23Click empties this box, so after a read that brought no answer there is no level to
    // send.
    if (ComboBox10->currentText().isEmpty()) {
        box_->Show(FixedText::ChooseFirst);
        return;
    }
    SendParamCommand(CMD_SET_POWER, PowerLevelByte(ComboBox10->SelectedIndex()));
}

void TForm1::Button25Click() {
    SendCommand(CMD_SET_FRAME_HEAD, 1, [this](uint8_t* p) {
        p[0] = FrameHeadByte(Edit3->text(), link_->ByteRangeText(Edit3->text()));
    });
}

void TForm1::Button26Click() {
    // Sends the same command as Button7Click; the two differ in the edit they empty first.
    Edit4->setText(QString());
    SendParamCommand(CMD_READ_CHANNEL, 0x00);
}

void TForm1::Button27Click() {
    SendCommand(CMD_SET_CHANNEL, ChannelParamCount,
                [this](uint8_t* p) { WriteTypedChannel(p, Edit4->text()); });
}

void TForm1::Button28Click() { air_->SendAndRepeat(); }
void TForm1::Button29Click() { air_->StartOrStop(); }
void TForm1::Timer1Timer() { detect_->OnTick(); }
void TForm1::Timer2Timer() { dispatcher_->OnQuietTimeout(); }
void TForm1::Timer3Timer() { air_->OnRepeatTick(); }
void TForm1::Timer4Timer() { air_->OnStopTick(); }

// ---- replies ----------------------------------------------------------------------------

void TForm1::QzCommDevice1Package(int notifyType) {
    // Has to be a named local: it must live until OnPackage returns, and a temporary would end
    // before the first line is logged.
    const LogMemo::Batch oneEdit(*Memo1);  // a package's log lines go in together
    dispatcher_->OnPackage(notifyType);
}

// One message names the cause: the scan ends (its steps would only fail again), and a running
// over-the-air change takes it as the one box of its run of failures.
void TForm1::QzCommDevice1Lost(const PortCause& cause) {
    // The state is put in order before any message appears. A message box can keep events running
    // while it is open, so a scan not yet ended could go on ticking behind it.
    ShowPortState(false);
    detect_->End();
    const QString message = FixedText::OpenErrorPrefix + PortCauseText(cause, LangIndex);
    if (air_->InProgress())
        air_->ReportFailure(message);
    else
        box_->Show(message);
}

// ---- frequency table --------------------------------------------------------------------

void TForm1::Button13Click() { freq_->ReadFirstBlock(); }
void TForm1::Button14Click() { freq_->WriteFirstBlock(); }
void TForm1::Button15Click() { freq_->ReadSecondBlock(); }
void TForm1::Button16Click() { freq_->WriteSecondBlock(); }
void TForm1::N5Click() { ShowConfigFile(freq_->SaveConfig()); }
void TForm1::N6Click() { ShowConfigFile(freq_->LoadConfig()); }

// The title: the window's caption, then the configuration file last loaded or saved.
void TForm1::ShowConfigFile(const QString& file) {
    // An empty name means the dialog was cancelled, and the previous file then stays in the title.
    // ApplyLanguage passes the stored name back in just to have the title rebuilt. Only the file's
    // own name is shown, without its folder.
    if (!file.isEmpty()) configFile_ = file;
    const QString title = Text(TXT_TITLE);
    setWindowTitle(configFile_.isEmpty() ? title
                                         : title + " - " + QFileInfo(configFile_).fileName());
}

void TForm1::TrafficMonitorItemClick() {
    // Made on first use and then kept, so later clicks bring back the same window. It missed
    // earlier language changes, hence the call after it is made; from then on ApplyLanguage
    // reaches it.
    if (!monitor_) {
        monitor_ = new TrafficMonitor(*link_, *dispatcher_, *lastFolder_, *box_, this);
        monitor_->ApplyLanguage(LangIndex);
    }
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
}

void TForm1::StationItemClick() { ShowTool("station", StationText(ST_TITLE, LangIndex)); }

void TForm1::ProfileItemClick() {
    if (!profileWindow_) {
        profileWindow_ = new ProfileWindow(profileHost_, this);
        profileWindow_->ApplyLanguage(LangIndex);
        connect(profileWindow_, &ProfileWindow::RunEnded, this, [this] {
            // The flag is cleared as it is read, so a later run that ends normally does not close
            // the window. The close itself is posted, which lets the profile window finish sending
            // its signal first.
            if (std::exchange(closeAfterProfileRun_, false))
                QTimer::singleShot(0, this, &QWidget::close);
        });
    }
    profileWindow_->show();
    // Once the menu that ran the item has closed and handed the focus back to this window.
    QTimer::singleShot(0, profileWindow_, [w = profileWindow_] {
        w->raise();
        w->activateWindow();
    });
}

void TForm1::SignalItemClick() { ShowTool("signal", OwnText(OWN_SIGNAL_TITLE, LangIndex)); }

void TForm1::ShowTool(const QString& name, const QString& title) {
    ToolHooks* tool = tools_.value(name);
    if (!tool) {
        QString error;
        // The tool's module is looked up only when its window is first asked for. On failure the
        // message names the tool and the cause, and nothing is stored, so the next click tries
        // again.
        const ToolModule::Factory create = ToolModule::Find(name, &error);
        if (!create) {
            box_->Show(OwnText(OWN_MODULE_MISSING, LangIndex).arg(title, error));
            return;
        }
        // These are references to the window's own objects, not copies. A tool must therefore be
        // gone before they are, which is why the destructor deletes the tools first.
        const ToolServices services{*link_, *dispatcher_, *lastFolder_, *box_, *lister_, *device_};
        tool = tools_.insert(name, create(services, this)).value();
        tool->ApplyLanguage(LangIndex);
    }
    QWidget* window = tool->Window();
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* TForm1::Tool(const QString& name) const {
    // Gives null until ShowTool has opened the tool once; asking does not load it.
    ToolHooks* tool = tools_.value(name);
    return tool ? tool->Window() : nullptr;
}
