// The Qt dispatcher: blocking calls from a worker run on the user-interface
// thread, inline calls on it, exceptions carried back, posts queued.

#include <QThread>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "ui/common/QtDispatcher.h"

class QtDispatcherTest : public QObject {
  Q_OBJECT
 private slots:
  void synchronizeFromWorkerRunsOnUiThreadAndWaits() {
    qnf::QtDispatcher dispatcher;
    QThread *ui = QThread::currentThread();
    QThread *ranOn = nullptr;
    std::atomic<bool> done{false};
    bool sawResultAfterReturn = false;
    int value = 0;
    std::thread worker([&] {
      dispatcher.Synchronize([&] {
        ranOn = QThread::currentThread();
        value = 42;
      });
      sawResultAfterReturn = (value == 42);  // the call has run when Synchronize returns
      // Set last: once the test thread reads true, the plain variables written before it are ready
      // to be read.
      done = true;
    });
    // Waiting here runs the event loop, which is what lets the worker's call be carried out.
    // Joining first would block this thread while the worker waits for it.
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(ranOn, ui);
    QVERIFY(sawResultAfterReturn);
  }

  void synchronizeOnUiThreadRunsInline() {
    qnf::QtDispatcher dispatcher;
    QVERIFY(dispatcher.OnUiThread());
    bool ran = false;
    // The call must be run directly: queueing it and waiting would leave this thread waiting for
    // itself.
    dispatcher.Synchronize([&] { ran = true; });
    QVERIFY(ran);
  }

  void exceptionOfTheCallReachesTheWorker() {
    qnf::QtDispatcher dispatcher;
    std::atomic<bool> done{false};
    std::string caught;
    // Starts as true so that the final check passes only if the worker really asked and got false.
    bool onUi = true;
    std::thread worker([&] {
      onUi = dispatcher.OnUiThread();
      try {
        // Thrown on the user-interface thread, caught on the worker with its type and text kept.
        dispatcher.Synchronize([] { throw std::runtime_error("table cannot be opened"); });
      } catch (const std::runtime_error &e) {
        caught = e.what();
      }
      done = true;
    });
    QTRY_VERIFY(done.load());
    worker.join();
    QVERIFY(!onUi);
    QCOMPARE(QString::fromStdString(caught), QString("table cannot be opened"));
  }

  void postIsQueuedAndRunsInOrder() {
    qnf::QtDispatcher dispatcher;
    QStringList order;
    dispatcher.Post([&] { order << "first"; });
    dispatcher.Post([&] { order << "second"; });
    QVERIFY(order.isEmpty());  // nothing runs inside Post
    // The comparison runs the event loop until both posts have run; `order` is captured by
    // reference and has to live that long.
    QTRY_COMPARE(order, (QStringList{"first", "second"}));
  }
};

QTEST_MAIN(QtDispatcherTest)
#include "QtDispatcherTest.moc"
