// The tray icon component: which requests reach the notification area for
// each change, the tip, the image-list source, the mouse messages and the
// visibility of the window it stands for.

#include <QMenu>
#include <QPixmap>
#include <QtTest>
#include <memory>

#include "DialogsTestSupport.h"
#include "ui/tray/TImageList.h"
#include "ui/tray/TTrayIcon.h"
#include "ui/tray/TrayShell.h"

using qnf::TImageList;
using qnf::TrayMouse;
using qnf::TrayShell;
using qnf::TTrayIcon;
using Request = qnf::TrayShell::Request;


namespace {

struct Sent {
  Request request;
  QString tip;
  qint64 icon;  // cache key of the picture handed over (0 for none)
};

// A notification area that notes every request; the notes outlive it.
class RecordingShell : public TrayShell {
 public:
  RecordingShell(std::shared_ptr<QList<Sent>> log, bool available) : log_(std::move(log)), available_(available) {}
  bool Available() const override { return available_; }
  void Notify(Request request, const QIcon &icon, const QString &tip) override {
    log_->append({request, tip, icon.isNull() ? 0 : icon.cacheKey()});
  }
  void Mouse(int message) { Deliver(message); }

 private:
  std::shared_ptr<QList<Sent>> log_;
  bool available_;
};

QIcon Picture(const QColor &colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

struct Tray {
  std::shared_ptr<QList<Sent>> log = std::make_shared<QList<Sent>>();
  RecordingShell *shell;
  std::unique_ptr<TTrayIcon> icon;
  explicit Tray(QObject *owner = nullptr, bool available = true) {
    auto made = std::make_unique<RecordingShell>(log, available);
    shell = made.get();
    icon = std::make_unique<TTrayIcon>(owner, std::move(made));
  }
  QList<Request> Requests() const {
    QList<Request> requests;
    for (const Sent &sent : *log) requests << sent.request;
    return requests;
  }
};

}  // namespace

class TrayIconTest : public QObject {
  Q_OBJECT
 private slots:
  void defaultsSendNothing() {
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    QVERIFY(icon.AutoPopup);
    QVERIFY(icon.RemoveOnDelete);
    QVERIFY(icon.ShowHint());
    QVERIFY(!icon.Visible());
    QCOMPARE(icon.IconSource(), qnf::srcIcon);
    QCOMPARE(icon.ImageListIndex(), 0);
    QVERIFY(icon.Hint().isEmpty());
    QVERIFY(icon.Icon().isNull());
    QVERIFY(!icon.ImageList());
    QVERIFY(!icon.PopupMenu());
    QVERIFY(TTrayIcon::GetAppVisible());
    QVERIFY(tray.log->isEmpty());
  }

  void visibleTwiceSendsOneAdd() {
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    icon.SetIcon(Picture(Qt::red));
    icon.SetHintString("Quenfold");
    QVERIFY(tray.log->isEmpty());  // nothing while not visible
    icon.Show();
    icon.Show();
    QCOMPARE(tray.Requests(), QList<Request>{Request::Add});
    QCOMPARE(tray.log->at(0).tip, QString("Quenfold"));
    QCOMPARE(tray.log->at(0).icon, icon.ShownIcon().cacheKey());
    icon.Hide();
    icon.Hide();
    QCOMPARE(tray.Requests(), (QList<Request>{Request::Add, Request::Delete}));
    icon.Refresh();  // hidden: nothing
    QCOMPARE(tray.log->size(), 2);
  }

  void pictureArrivingLater() {
    // Visible with an empty icon sends nothing; the first picture adds the
    // icon, the next one updates it.
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    icon.Show();
    QVERIFY(icon.Visible());
    QVERIFY(tray.log->isEmpty());
    const QIcon red = Picture(Qt::red), blue = Picture(Qt::blue);
    icon.SetIcon(red);
    icon.SetIcon(blue);
    QCOMPARE(tray.Requests(), (QList<Request>{Request::Add, Request::Modify}));
    QCOMPARE(tray.log->at(0).icon, red.cacheKey());
    QCOMPARE(tray.log->at(1).icon, blue.cacheKey());
    icon.Refresh();
    QCOMPARE(tray.Requests().last(), Request::Modify);
  }

  void tipFollowsHintAndShowHint() {
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    icon.SetIcon(Picture(Qt::red));
    icon.Show();
    icon.SetHintString("Checking");
    QCOMPARE(tray.log->last().request, Request::Modify);
    QCOMPARE(tray.log->last().tip, QString("Checking"));
    icon.SetHintString("Checking");  // the same text is sent again
    QCOMPARE(tray.log->size(), 3);
    icon.SetShowHint(false);
    QCOMPARE(tray.log->last().tip, QString());
    icon.SetShowHint(false);  // unchanged: nothing
    QCOMPARE(tray.log->size(), 4);
    icon.SetShowHint(true);
    QCOMPARE(tray.log->last().tip, QString("Checking"));

    // A hint longer than the tip is cut to its first 127 characters, never
    // inside a character made of two halves.
    icon.SetHintString(QString(200, QChar('x')));
    QCOMPARE(tray.log->last().tip, QString(127, QChar('x')));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two halves
    icon.SetHintString(QString(126, QChar('y')) + smile + "z");
    QCOMPARE(tray.log->last().tip, QString(126, QChar('y')));
    icon.SetHintString(QString(125, QChar('y')) + smile + "z");
    QCOMPARE(tray.log->last().tip, QString(125, QChar('y')) + smile);
  }

  void iconSourceSwitches() {
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    TImageList list;
    const QIcon a = Picture(Qt::green), b = Picture(Qt::yellow);
    list.Add(a);
    list.Add(b);
    icon.SetIcon(Picture(Qt::red));
    icon.SetImageList(&list);  // the source is still the icon: nothing
    icon.Show();
    QCOMPARE(tray.Requests(), QList<Request>{Request::Add});
    icon.SetIconSource(qnf::srcImageList);
    QCOMPARE(tray.log->last().request, Request::Modify);
    QCOMPARE(tray.log->last().icon, a.cacheKey());
    icon.SetIconSource(qnf::srcImageList);  // unchanged
    QCOMPARE(tray.log->size(), 2);
    icon.SetImageListIndex(1);
    QCOMPARE(tray.log->last().icon, b.cacheKey());
    icon.SetImageListIndex(1);  // unchanged
    QCOMPARE(tray.log->size(), 3);
    icon.SetIcon(Picture(Qt::black));  // not the source now: nothing sent
    QCOMPARE(tray.log->size(), 3);
  }

  void imageListIndexIsKeptInRange_data() {
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("7 of three becomes 2") << 3 << 7 << 2;
    QTest::newRow("3 of three becomes 2") << 3 << 3 << 2;
    QTest::newRow("-4 becomes 0") << 3 << -4 << 0;
    QTest::newRow("1 stays") << 3 << 1 << 1;
    QTest::newRow("empty list gives 0") << 0 << 5 << 0;
    QTest::newRow("no list: ignored") << -1 << 2 << 0;
  }
  void imageListIndexIsKeptInRange() {
    QFETCH(int, images);
    QFETCH(int, index);
    QFETCH(int, expected);
    Tray tray;
    TImageList list;
    for (int i = 0; i < images; ++i) list.Add(Picture(QColor(i * 40, 0, 0)));
    if (images >= 0) tray.icon->SetImageList(&list);
    tray.icon->SetImageListIndex(index);
    QCOMPARE(tray.icon->ImageListIndex(), expected);
  }

  void newImageListLowersTheIndex() {
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    icon.SetIconSource(qnf::srcImageList);
    TImageList five, two;
    for (int i = 0; i < 5; ++i) five.Add(Picture(QColor(0, i * 40, 0)));
    for (int i = 0; i < 2; ++i) two.Add(Picture(QColor(0, 0, i * 40)));
    icon.SetImageList(&five);
    icon.SetImageListIndex(4);
    icon.Show();
    QCOMPARE(tray.Requests(), QList<Request>{Request::Add});
    icon.SetImageList(&two);  // a list was held before: an update
    QCOMPARE(icon.ImageListIndex(), 1);
    QCOMPARE(tray.Requests().last(), Request::Modify);
    QCOMPARE(tray.log->last().icon, two.GetIcon(1).cacheKey());
  }

  void removingTheImageListRemovesTheIcon_data() {
    QTest::addColumn<bool>("destroyList");
    QTest::newRow("set to none") << false;
    QTest::newRow("list destroyed") << true;
  }
  void removingTheImageListRemovesTheIcon() {
    QFETCH(bool, destroyList);
    Tray tray;
    TTrayIcon &icon = *tray.icon;
    auto list = std::make_unique<TImageList>();
    list->Add(Picture(Qt::red));
    list->Add(Picture(Qt::blue));
    icon.SetIconSource(qnf::srcImageList);
    icon.SetImageList(list.get());
    icon.SetImageListIndex(1);
    icon.Show();
    QCOMPARE(tray.Requests(), QList<Request>{Request::Add});
    if (destroyList)
      list.reset();
    else
      icon.SetImageList(nullptr);
    QVERIFY(!icon.ImageList());
    QVERIFY(!icon.Visible());
    QCOMPARE(icon.ImageListIndex(), 0);
    QCOMPARE(tray.Requests(), (QList<Request>{Request::Add, Request::Delete}));
  }

  void noNotificationArea() {
    // Nothing is ever sent, and the window is still hidden and shown.
    QWidget window;
    window.show();
    Tray tray(&window, false);
    TTrayIcon &icon = *tray.icon;
    QVERIFY(icon.TrayUnavailable);
    icon.SetIcon(Picture(Qt::red));
    icon.Show();
    icon.SetHintString("tip");
    icon.HideApplication();
    QVERIFY(!window.isVisible());
    QVERIFY(!TTrayIcon::GetAppVisible());
    icon.Hide();
    icon.ShowApplication();
    QVERIFY(window.isVisible());
    QVERIFY(TTrayIcon::GetAppVisible());
    QVERIFY(tray.log->isEmpty());
  }

  void applicationVisibility() {
    QWidget window;
    window.show();
    QWidget *child = new QWidget(&window);  // the owner's window is the one shown and hidden
    Tray tray(child);
    tray.icon->HideApplication();
    QVERIFY(!window.isVisible());
    tray.icon->ShowApplication();
    QVERIFY(window.isVisible());
    // A new component starts with the application visible.
    tray.icon->HideApplication();
    Tray another;
    QVERIFY(TTrayIcon::GetAppVisible());
    window.show();
  }

  void mouseMessagesRaiseTheirEvent_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("signal");
    QTest::newRow("512 mouse move") << 512 << "OnMouseMove";
    QTest::newRow("513 left down") << 513 << "OnLeftBtnDown";
    QTest::newRow("514 left up") << 514 << "OnLeftBtnUp";
    QTest::newRow("515 left double click") << 515 << "OnLeftBtnDblClick";
    QTest::newRow("516 right down") << 516 << "OnRightBtnDown";
    QTest::newRow("517 right up") << 517 << "OnRightBtnUp";
    QTest::newRow("518 right double click") << 518 << "OnRightBtnDblClick";
    QTest::newRow("519 nothing") << 519 << "";
    QTest::newRow("0 nothing") << 0 << "";
  }
  void mouseMessagesRaiseTheirEvent() {
    QFETCH(int, message);
    QFETCH(QString, signal);
    Tray tray;
    QStringList raised;
    // Each signal carries the component as its sender argument.
    TTrayIcon *icon = tray.icon.get();
    auto note = [&raised, icon](const char *name) {
      return [&raised, icon, name](TTrayIcon *sender) {
        if (sender == icon) raised << QString::fromLatin1(name);
      };
    };
    connect(icon, &TTrayIcon::OnMouseMove, note("OnMouseMove"));
    connect(icon, &TTrayIcon::OnLeftBtnDown, note("OnLeftBtnDown"));
    connect(icon, &TTrayIcon::OnLeftBtnUp, note("OnLeftBtnUp"));
    connect(icon, &TTrayIcon::OnLeftBtnDblClick, note("OnLeftBtnDblClick"));
    connect(icon, &TTrayIcon::OnRightBtnDown, note("OnRightBtnDown"));
    connect(icon, &TTrayIcon::OnRightBtnUp, note("OnRightBtnUp"));
    connect(icon, &TTrayIcon::OnRightBtnDblClick, note("OnRightBtnDblClick"));
    tray.shell->Mouse(message);
    QCOMPARE(raised, signal.isEmpty() ? QStringList() : QStringList{signal});
  }

  void rightButtonPopsUpTheMenu_data() {
    QTest::addColumn<bool>("autoPopup");
    QTest::addColumn<bool>("menuSet");
    QTest::addColumn<bool>("shown");
    QTest::newRow("automatic popup") << true << true << true;
    QTest::newRow("automatic popup off") << false << true << false;
    QTest::newRow("no menu") << true << false << false;
  }
  void rightButtonPopsUpTheMenu() {
    QFETCH(bool, autoPopup);
    QFETCH(bool, menuSet);
    QFETCH(bool, shown);
    Tray tray;
    QMenu menu;
    menu.addAction("Item");
    tray.icon->AutoPopup = autoPopup;
    if (menuSet) tray.icon->SetPopupMenu(&menu);
    bool eventFirst = false;
    connect(tray.icon.get(), &TTrayIcon::OnRightBtnUp, [&] { eventFirst = !menu.isVisible(); });
    tray.shell->Mouse(static_cast<int>(TrayMouse::RightUp));
    QVERIFY(eventFirst);
    if (shown)
      QTRY_VERIFY(menu.isVisible());
    else
      QVERIFY(!menu.isVisible());
    menu.close();
    // Other messages never pop it up.
    tray.shell->Mouse(static_cast<int>(TrayMouse::LeftUp));
    QVERIFY(!menu.isVisible());
  }

  void destroyedMenuIsForgotten() {
    Tray tray;
    auto menu = std::make_unique<QMenu>();
    tray.icon->SetPopupMenu(menu.get());
    QCOMPARE(tray.icon->PopupMenu(), menu.get());
    menu.reset();
    QVERIFY(!tray.icon->PopupMenu());
    tray.shell->Mouse(static_cast<int>(TrayMouse::RightUp));  // nothing to pop up, no crash
  }

  void destructionRemovesTheIcon_data() {
    QTest::addColumn<bool>("removeOnDelete");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QList<Request>>("expected");
    QTest::newRow("shown, removed") << true << true << QList<Request>{Request::Add, Request::Delete};
    QTest::newRow("shown, left to the desktop") << false << true << QList<Request>{Request::Add};
    QTest::newRow("not shown") << true << false << QList<Request>{};
  }
  void destructionRemovesTheIcon() {
    QFETCH(bool, removeOnDelete);
    QFETCH(bool, visible);
    QFETCH(QList<Request>, expected);
    Tray tray;
    tray.icon->RemoveOnDelete = removeOnDelete;
    tray.icon->SetIcon(Picture(Qt::red));
    tray.icon->SetVisible(visible);
    tray.icon.reset();
    QCOMPARE(tray.Requests(), expected);
  }
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
