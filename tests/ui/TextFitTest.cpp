// Every window and dialog of the program, in every page it shows, at the
// default application font, at one a quarter larger (windows with a font
// of their own grow too, as on a screen scaled up) and with the desktop's
// font set larger (which windows with a font of their own do not follow):
// no caption, label, button, check box, radio button, group box title,
// tab, toolbar button, window title or list cell is cut short, and every
// list's columns fit across it.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "messages/MessageTestSupport.h"
#include "AppFont.h"
#include "PromptedBoxes.h"
#include "UiTestFolders.h"
#include "config/EmailAccount.h"
#include "engine/MessageStore.h"
#include "platform/message/MailMessage.h"
#include "ui/about/TfrmAbout.h"
#include "ui/accounts/TfrmAccountsList.h"
#include "ui/accounts/TfrmNewAccount.h"
#include "ui/check/TfrmMessage.h"
#include "ui/common/QtDispatcher.h"
#include "ui/lists/TfrmAddNewFriend.h"
#include "ui/lists/TfrmFilters.h"
#include "ui/lists/TfrmFriendsList.h"
#include "ui/lists/TfrmNewFilter.h"
#include "ui/main/TfrmMain.h"
#include "ui/messages/TfrmReadMail.h"
#include "ui/messages/TfrmSendMessage.h"
#include "ui/options/TfrmOptions.h"

using qnf::TfrmMain;

namespace {

// What a window manager's title bar keeps for the window's icon and its
// minimise, maximise and close buttons.
constexpr int kTitleBarButtons = 100;

QString Shown(const QString &text) {
  // A mnemonic's "&" is not drawn; "&&" is one "&".
  QString shown = text;
  shown.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  shown.remove(QLatin1Char('&'));
  shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return shown;
}

QString Describe(const QWidget *widget, const QString &text, int need, int room) {
  return QStringLiteral("%1 %2 \"%3\": needs %4, has %5")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
      .arg(need)
      .arg(room);
}

// The text of a push button is drawn inside the style's contents rectangle,
// beside its icon and its menu arrow.
void CheckPushButton(const QPushButton *button, QStringList &cut) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (button->menu()) option.features |= QStyleOptionButton::HasMenu;
  const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const QFontMetrics metrics = button->fontMetrics();
  int need = metrics.horizontalAdvance(Shown(button->text()));
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  if (button->menu()) need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
  if (need > contents.width() || metrics.height() > contents.height())
    cut << Describe(button, button->text(), need, contents.width());
}

// Check boxes, radio buttons and tool buttons ask for no more than their
// text and indicator need.
void CheckSizedButton(const QAbstractButton *button, QStringList &cut) {
  const QSize need = button->sizeHint();
  if (need.width() > button->width() || need.height() > button->height())
    cut << Describe(button, button->text(), need.width(), button->width());
}

void CheckLabel(const QLabel *label, QStringList &cut) {
  if (label->wordWrap()) {
    const int need = label->heightForWidth(label->width());
    if (need > label->height())
      cut << Describe(label, label->text(), need, label->height()) + " (height)";
    return;
  }
  const QSize need = label->minimumSizeHint();
  if (need.width() > label->width() || need.height() > label->height())
    cut << Describe(label, label->text(), need.width(), label->width());
}

void CheckGroupBox(const QGroupBox *group, QStringList &cut) {
  int need = group->fontMetrics().horizontalAdvance(Shown(group->title())) + 16;
  if (group->isCheckable()) need += group->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, group) + 4;
  if (need > group->width()) cut << Describe(group, group->title(), need, group->width());
}

// A list shows each column's header and cells whole, and all its columns
// side by side without scrolling. The message list's sender and subject
// are free text of any length, which their columns cut by design (the
// viewer shows them whole): there only the headers must fit.
void CheckList(const QTreeView *list, QStringList &cut) {
  const QHeaderView *header = list->header();
  if (header->length() > list->viewport()->width())
    cut << Describe(list, "columns", header->length(), list->viewport()->width());
  for (int column = 0; column < header->count(); ++column) {
    const bool freeText = list->objectName() == "listMessages" && column < 2;
    const int need = std::max(freeText ? 0 : static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(column),
                              header->sectionSizeHint(column));
    if (need > header->sectionSize(column))
      cut << Describe(list, list->model()->headerData(column, Qt::Horizontal).toString(), need,
                      header->sectionSize(column));
  }
}

void CheckTabBar(const QTabBar *bar, QStringList &cut) {
  for (int i = 0; i < bar->count(); ++i) {
    const QRect tab = bar->tabRect(i);
    const int need = bar->fontMetrics().horizontalAdvance(Shown(bar->tabText(i)));
    if (tab.right() > bar->width() || need > tab.width())
      cut << Describe(bar, bar->tabText(i), need, tab.width());
  }
}

// Every text of `window` that the user cannot read whole, as it is laid
// out now.
QStringList CutTexts(QWidget *window) {
  QStringList cut;
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const int titleNeed = QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
  if (titleNeed > window->width())
    cut << QStringLiteral("window title \"%1\": needs %2, has %3")
               .arg(window->windowTitle())
               .arg(titleNeed)
               .arg(window->width());
  for (QWidget *widget : window->findChildren<QWidget *>()) {
    if (!widget->isVisible() || widget->window() != window) continue;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      if (!label->text().isEmpty()) CheckLabel(label, cut);
    } else if (auto *push = qobject_cast<QPushButton *>(widget)) {
      if (!push->text().isEmpty()) CheckPushButton(push, cut);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
      if (!button->text().isEmpty()) CheckSizedButton(button, cut);
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
      if (!group->title().isEmpty()) CheckGroupBox(group, cut);
    } else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
      CheckTabBar(bar, cut);
    } else if (auto *list = qobject_cast<QTreeView *>(widget)) {
      CheckList(list, cut);
    } else if (auto *tools = qobject_cast<QToolBar *>(widget)) {
      // A button the bar has no room for moves into its overflow menu.
      for (QAction *action : tools->actions()) {
        const QWidget *button = tools->widgetForAction(action);
        if (!action->isSeparator() && action->isVisible() && button && !button->isVisible())
          cut << QStringLiteral("toolbar %1: \"%2\" does not fit").arg(tools->objectName(), action->text());
      }
    }
  }
  return cut;
}

// A window whose own font the application's does not reach grows by the
// same factor.
void Enlarge(QWidget *window, double scale) {
  if (!window->testAttribute(Qt::WA_SetFont)) return;
  QFont font = window->font();
  font.setPointSizeF(font.pointSizeF() * scale);
  window->setFont(font);
}

// Lays the window out as it is on screen now (after a page or panel
// change) and notes its cut texts under `state`.
void Check(QWidget *window, const QString &state, QStringList &cut) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (window->layout()) window->layout()->activate();
  for (const QString &text : CutTexts(window)) cut << state + ": " + text;
}

// Shows `window` at `scale`, runs `states` (each may change a page and
// then calls Check), and hides it again.
void Open(QWidget *window, double scale, const std::function<void()> &states) {
  Enlarge(window, scale);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  states();
  window->hide();
}

qnf::MapiProfileLister OneProfile() {
  return [](std::vector<std::string> &names) {
    names = {"Outlook"};
    return true;
  };
}

}  // namespace

class TextFitTest : public QObject {
  Q_OBJECT
 private slots:
  void everyWindowShowsItsTextsWhole_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("desktopPoints");  // 0: the default font, scaled
    QTest::newRow("default font") << 1.0 << 0;
    QTest::newRow("font 25% larger") << 1.25 << 0;
    QTest::newRow("desktop font 11 pt") << 1.0 << 11;
  }
  void everyWindowShowsItsTextsWhole() {
    QFETCH(double, scale);
    QFETCH(int, desktopPoints);
    const AppFont font(AppFont::Desktop(desktopPoints, scale));
    UiTestFolders folders;
    Boxes boxes;
    const std::string id = msgtest::Store(folders.Data(), msgtest::Message("a@spam.example", "offer"));
    {
      // The largest size a check with the size limit stores, on a date
      // with a long month name.
      qnf::MessageStore store(folders.Data().toStdString());
      qnf::Table &table = store.DbTable();
      table.Open();
      table.Append({std::string("id-large"), std::string("b@spam.example"), std::string("offer"), 45651.99,
                    std::string("10,240,000"), std::string("me@example.org")});
      table.Close();
    }
    TfrmMain main(folders.Folders());
    // Accounts as people name them, the addresses of real length.
    const struct {
      const char *description, *address;
      int type;
    } accounts[] = {{"My email box on hotmail", "bob@example.org", 2},
                    {"Work", "robert.mitchell@mail.example.org", 1},
                    {"Home", "family.account@home-provider.example.net", 0},
                    {"Exchange", "r.mitchell@corp.example.com", 3}};
    for (const auto &values : accounts) {
      qnf::EmailAccount account;
      account.Description = values.description;
      account.Address = values.address;
      account.ServerType = values.type;
      account.IncomingServer = "mail.example.org";
      account.AccountName = "user";
      account.Password = "pw";
      account.ServerPort = "110";
      qnf::PutEmailAccount(main.Config(), account);
    }
    QStringList cut;

    Open(&main, scale, [&] {
      auto *pages = main.findChild<QTabWidget *>("pgcMain");
      for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        Check(&main, "main window page " + QString::number(page), cut);
      }
      pages->setCurrentIndex(0);
    });

    {
      qnf::TfrmNewAccount wizard(main, OneProfile(), &main);
      Open(&wizard, scale, [&] {
        for (int page = 0; page < wizard.pgcMain->count(); ++page) {
          wizard.pgcMain->setCurrentIndex(page);
          if (page != 2) {
            Check(&wizard, "wizard page " + QString::number(page + 1), cut);
            continue;
          }
          for (int type : {qnf::TfrmNewAccount::Pop3, qnf::TfrmNewAccount::Hotmail, qnf::TfrmNewAccount::Mapi}) {
            wizard.cbxServerType->setCurrentIndex(type);
            wizard.cbxServerTypeChange();
            Check(&wizard, "wizard page 3, " + wizard.cbxServerType->currentText(), cut);
          }
        }
      });
    }
    {
      qnf::TfrmAccountsList accounts(main, OneProfile(), &main);
      Open(&accounts, scale, [&] { Check(&accounts, "accounts list", cut); });
    }
    {
      qnf::TfrmOptions options(main, &main);
      Open(&options, scale, [&] {
        auto *pages = options.findChild<QTabWidget *>("pgcMain");
        for (int page = 0; page < pages->count(); ++page) {
          pages->setCurrentIndex(page);
          Check(&options, "options page " + pages->tabText(page), cut);
        }
      });
    }
    for (int kind : {0, 1}) {
      qnf::TfrmFriendsList list(folders.Data().toStdString(), &main);
      list.ListKind = kind;
      Open(&list, scale, [&] { Check(&list, kind ? "rejecting list" : "friends list", cut); });
    }
    {
      qnf::TfrmFilters filters(folders.Data().toStdString(), &main);
      Open(&filters, scale, [&] { Check(&filters, "filters", cut); });
    }
    {
      qnf::TfrmAddNewFriend input(&main);
      Open(&input, scale, [&] { Check(&input, "new address", cut); });
    }
    {
      qnf::TfrmNewFilter input(&main);
      Open(&input, scale, [&] { Check(&input, "new filter", cut); });
    }
    {
      qnf::TfrmAbout about(QCoreApplication::applicationFilePath().toStdString(), &main);
      Open(&about, scale, [&] { Check(&about, "about box", cut); });
    }
    {
      // Shown without starting a check.
      qnf::TfrmMessage check(main, &main);
      check.Activated = true;
      // A row as a check lists it.
      new QTreeWidgetItem(check.findChild<QTreeWidget *>("listAccounts"), {QString(accounts[0].description)});
      Open(&check, scale, [&] { Check(&check, "check dialog", cut); });
      check.CloseAllowed = true;
    }
    {
      QVERIFY(msgtest::Select(main, id));
      qnf::TfrmReadMail viewer(main, &main);
      Open(&viewer, scale, [&] { Check(&viewer, "viewer", cut); });
    }
    {
      // Shown without starting a resend.
      qnf::TfrmSendMessage resend(main.Dispatcher(), &main);
      resend.Activated = true;
      Open(&resend, scale, [&] { Check(&resend, "resend dialog", cut); });
    }

    QVERIFY2(cut.isEmpty(), qPrintable("\n" + cut.join("\n")));
    QVERIFY(boxes.Texts().isEmpty());
  }
};

QTEST_MAIN(TextFitTest)
#include "TextFitTest.moc"
