#pragma once
// The life of a progress dialog that owns a worker thread: a modal dialog
// without a close box, starting its work at its first activation, with a
// Stop button that asks first and then stops the running worker. The
// worker's terminate notification runs on the interface thread while the
// worker still waits inside it, so the worker is never freed there: the
// dialog records the result, posts the release to itself, and when that is
// handled waits for the thread's end and frees it. Closing is refused until
// the dialog allows it and no worker exists any more.
//
// At most one worker runs at a time; a dialog may run several one after
// another (the next starts once the previous was released). Interface
// thread only.
//
// A derived dialog gives its names and texts, builds its own controls
// around btnStop, and says what its first activation starts, what an ended
// worker's result means, what follows its release and how its worker is
// stopped. Its destructor must call EndWorker first (see there).

#include <QDialog>
#include <QString>
#include <memory>

class QPushButton;

namespace qnf {

class WorkerThread;

class WorkerDialog : public QDialog {
  Q_OBJECT
 public:
  ~WorkerDialog() override;

  // The first activation has been handled.
  bool Activated = false;
  // The dialog's work is over: a close request is granted once no worker
  // exists.
  bool CloseAllowed = false;

  // True while a worker exists (running, or ended and not yet released).
  bool WorkerAlive() const;

 public slots:
  // The first activation calls FirstActivation; later ones (a question box
  // closing, the user coming back) do nothing.
  void FormActivate();
  // Asks StopQuestion; on Yes, StopWork.
  void btnStopClick();
  // Escape ends here; refused like any other close request.
  void reject() override;

 protected:
  // The names and texts of one progress dialog.
  struct Frame {
    const char *Name;
    QString Title;
    // WindowModal: modal to its own window alone, and so is its Stop
    // question. ApplicationModal: the question goes over the active window.
    Qt::WindowModality Modality;
    QString StopQuestion;
  };
  WorkerDialog(const Frame &frame, QWidget *parent);

  // Hands `worker` to the dialog, routes its terminate notification here and
  // starts it. When the start throws, the dialog keeps no worker and the
  // exception goes on to the caller. No other worker may exist.
  void StartWorker(std::unique_ptr<WorkerThread> worker);
  // The running worker, or null once it has ended (or before the first).
  WorkerThread *RunningWorker() const { return running_.get(); }

  // Allows closing and posts a close request to the dialog itself, so that
  // it closes once the current handler has returned.
  void CloseLater();

  // For the derived destructor, before anything else: calls StopWork and
  // lets the event loop run until every worker has left its notification,
  // then waits for their ends. Notifications met meanwhile still reach
  // WorkerFinished (with Destroying true) but release nothing.
  void EndWorker();
  // True once EndWorker has begun: the dialog is being torn down and must
  // show nothing more.
  bool Destroying() const { return destroying_; }

  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

  QPushButton *btnStop;

 private:
  // ---- what a derived dialog does; called by this class alone
  // Starts the dialog's work.
  virtual void FirstActivation() = 0;
  // Inside `worker`'s terminate notification: records its result and frees
  // what it needs freed on the interface thread. Must not destroy `worker`.
  virtual void WorkerFinished(WorkerThread &worker) = 0;
  // The ended worker has been freed: start the next one or close.
  virtual void WorkerReleased() = 0;
  // The user confirmed Stop, or the dialog is being torn down: notes that
  // no further work is wanted and stops RunningWorker(), if any (sets its
  // terminate flag and makes its blocking call fail).
  virtual void StopWork() = 0;

  void WorkerEnded(WorkerThread &worker);
  void ReleaseFinishedWorker();

  QString stopQuestion_;
  bool destroying_ = false;
  std::unique_ptr<WorkerThread> running_;
  std::unique_ptr<WorkerThread> finished_;
};

}  // namespace qnf
