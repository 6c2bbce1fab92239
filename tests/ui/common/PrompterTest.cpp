// The message boxes: their titles, texts and buttons as the user meets them,
// and the answerer that stands in for them in every other test.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/common/Prompter.h"

using qnf::Prompter;

namespace {

// Strings copied while the box is still open, because the box is gone by the time the test
// compares them. An empty defaultButton or escapeButton means the box had none.
struct SeenBox {
  QString title, text;
  QStringList buttons;
  QString defaultButton, escapeButton;
};

// Waits for the next modal message box, records it and presses `press`
// (a button text, or "<escape>" for the Escape key).
void AnswerNextBox(SeenBox *seen, const QString &press) {
  // Call this before the call that opens the box: that call blocks, and the timer fires from the
  // box's own event loop. `seen` is kept as a pointer and must outlive the box.
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, seen, press] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // No box yet, or one not shown yet: leave the timer running and look again 10 ms later.
    if (!box || !box->isVisible()) return;
    // One timer answers one box, so it stops before anything is pressed. It is running its own
    // slot here, hence deleteLater instead of a plain delete.
    poll->stop();
    poll->deleteLater();
    seen->title = box->windowTitle();
    seen->text = box->text();
    for (QAbstractButton *b : box->buttons()) seen->buttons << b->text();
    seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen->escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
    if (press == QLatin1String("<escape>")) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    // The text has to match exactly, mnemonic sign included ("&Yes", not "Yes"). With no match
    // nothing is pressed and the box stays open.
    for (QAbstractButton *b : box->buttons())
      if (b->text() == press) b->click();
  });
  poll->start(10);
}

}  // namespace

class PrompterTest : public QObject {
  Q_OBJECT
 private slots:
  // The kind travels as an int, which needs no metatype declaration, and is cast back in the test.
  void oneButtonBoxes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("information") << int(Prompter::Kind::Info) << "Information";
    QTest::newRow("error") << int(Prompter::Kind::Error) << "Quenfold";
    QTest::newRow("warning") << int(Prompter::Kind::Warning) << "Warning";
  }
  void oneButtonBoxes() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    SeenBox seen;
    AnswerNextBox(&seen, "OK");
    const QString text = QStringLiteral("Please enter a positive server port.");
    switch (Prompter::Kind(kind)) {
      case Prompter::Kind::Info: Prompter::ShowInfo(text); break;
      case Prompter::Kind::Error: Prompter::ShowError(text); break;
      case Prompter::Kind::Warning: Prompter::ShowWarning(text); break;
      // Has no row above; askConfirm tests it.
      case Prompter::Kind::Confirm: break;
    }
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.buttons, QStringList{"OK"});
    QCOMPARE(seen.defaultButton, QString("OK"));
    // QMessageBox lets a lone button answer Escape as well, so OK is both default and escape
    // button.
    QCOMPARE(seen.escapeButton, QString("OK"));
  }

  void askConfirm_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << "&Yes" << true;
    QTest::newRow("No") << "&No" << false;
    QTest::newRow("Escape counts as No") << "<escape>" << false;
  }
  void askConfirm() {
    QFETCH(QString, press);
    QFETCH(bool, answer);
    SeenBox seen;
    AnswerNextBox(&seen, press);
    const bool got = Prompter::AskConfirm("Checking has been started,stop now?");
    QCOMPARE(got, answer);
    QCOMPARE(seen.title, QString("Confirm"));
    QCOMPARE(seen.text, QString("Checking has been started,stop now?"));
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains("&Yes"));
    QVERIFY(seen.buttons.contains("&No"));
    // Enter therefore confirms, while Escape declines.
    QCOMPARE(seen.defaultButton, QString("&Yes"));
    QCOMPARE(seen.escapeButton, QString("&No"));
  }

  void questionClosedByItsWindowCountsAsNo() {
    QWidget over;
    over.show();
    QStringList steps;
    // With the question open over `over`: an information box over the same
    // window first, then the close; only the question may go.
    QTimer::singleShot(0, [&] {
      // The timer may fire before the question has become the active modal widget, so wait for it.
      QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
      auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      steps << (question->parentWidget() == &over ? "question over its window" : "question elsewhere");
      if (question->windowModality() != Qt::WindowModal) steps << "blocks more than its window";
      // Queued before info.exec() blocks, so it runs in the loop of the information box, with both
      // boxes open.
      QTimer::singleShot(0, [&] {
        auto *info = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!info || info == question) return;
        Prompter::CloseQuestionsOver(&over);
        steps << (info->isVisible() ? "information kept" : "information closed");
        // Ends info.exec() so that the outer lambda can go on to look at the question, whose own
        // loop cannot return before this lambda does.
        info->accept();
      });
      QMessageBox info(QMessageBox::Information, "Information", "still here", QMessageBox::Ok, &over);
      info.exec();
      steps << (question->isVisible() ? "question open" : "question closed");
    });
    QCOMPARE(Prompter::AskConfirm("Checking has been started,stop now?", &over), false);
    QCOMPARE(steps, (QStringList{"question over its window", "information kept", "question closed"}));
  }

  void answererStandsInForEveryBox() {
    QList<QPair<Prompter::Kind, QString>> asked;
    // The returned value becomes the reply of AskConfirm, so "b" is answered with true and no box
    // has to be pressed.
    Prompter::SetAnswerer([&asked](Prompter::Kind kind, const QString &text) {
      asked.append({kind, text});
      return kind == Prompter::Kind::Confirm;
    });
    Prompter::ShowInfo("a");
    QVERIFY(Prompter::AskConfirm("b"));
    Prompter::ShowError("c");
    Prompter::ShowWarning("d");
    // The answerer holds a reference to the local `asked`, so it is taken out before the function
    // ends.
    Prompter::SetAnswerer({});
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked[3].first, Prompter::Kind::Warning);
    QCOMPARE(asked[0].first, Prompter::Kind::Info);
    QCOMPARE(asked[1].second, QString("b"));
    QCOMPARE(asked[2].first, Prompter::Kind::Error);
  }
};

QTEST_MAIN(PrompterTest)
#include "PrompterTest.moc"
