#include "ui/common/WorkerDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>

#include "platform/thread/WorkerThread.h"
#include "ui/common/Prompter.h"

namespace qnf {

WorkerDialog::WorkerDialog(const Frame &frame, QWidget *parent)
    : QDialog(parent), stopQuestion_(frame.StopQuestion) {
  setObjectName(QLatin1String(frame.Name));
  setWindowTitle(frame.Title);
  // No system menu and no close box; the border is fixed.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowModality(frame.Modality);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);

  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setAutoDefault(false);
  connect(btnStop, &QPushButton::clicked, this, &WorkerDialog::btnStopClick);
}

// EndWorker has run in the derived destructor; what is left here are
// workers whose threads have ended.
WorkerDialog::~WorkerDialog() = default;

bool WorkerDialog::WorkerAlive() const { return running_ || finished_; }

// ------------------------------------------------------------ activation and closing

void WorkerDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Where no window manager activates the dialog (offscreen, some X
  // sessions) the first activation never comes; start from the show.
  QMetaObject::invokeMethod(this, &WorkerDialog::FormActivate, Qt::QueuedConnection);
}

void WorkerDialog::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void WorkerDialog::FormActivate() {
  if (Activated) return;
  Activated = true;
  FirstActivation();
}

void WorkerDialog::closeEvent(QCloseEvent *event) {
  if (CloseAllowed && !WorkerAlive())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void WorkerDialog::reject() {
  if (CloseAllowed && !WorkerAlive()) QDialog::reject();
}

void WorkerDialog::CloseLater() {
  CloseAllowed = true;
  QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
}

// ------------------------------------------------------------ the worker

void WorkerDialog::StartWorker(std::unique_ptr<WorkerThread> worker) {
  worker->SetOnTerminate([this](WorkerThread &ended) { WorkerEnded(ended); });
  running_ = std::move(worker);
  try {
    running_->Start();
  } catch (...) {
    running_.reset();
    throw;
  }
}

void WorkerDialog::WorkerEnded(WorkerThread &worker) {
  // Inside the worker's terminate notification: the worker still waits in
  // it, so its object must live on until the posted release.
  WorkerFinished(worker);
  if (destroying_) return;
  // Stop can no longer reach it.
  finished_ = std::move(running_);
  QMetaObject::invokeMethod(this, &WorkerDialog::ReleaseFinishedWorker, Qt::QueuedConnection);
}

void WorkerDialog::ReleaseFinishedWorker() {
  if (!finished_) return;
  finished_->WaitFor();  // short: the thread only leaves its notification
  finished_.reset();
  WorkerReleased();
}

void WorkerDialog::btnStopClick() {
  // The question blocks what the dialog blocks: a dialog modal to its own
  // window asks over itself, so windows outside it (the tray icon's) stay
  // alive while the question is open.
  QWidget *over = windowModality() == Qt::WindowModal ? this : nullptr;
  if (AskConfirm(stopQuestion_, over)) StopWork();
}

void WorkerDialog::EndWorker() {
  // The dialog closes only once its workers were released. Should it go
  // earlier all the same (the program being torn down), no worker may
  // outlive it: stop it and let the event loop run until it has left its
  // notification, since it waits for this thread there.
  destroying_ = true;
  StopWork();
  for (WorkerThread *worker : {running_.get(), finished_.get()}) {
    if (!worker) continue;
    while (!worker->Finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker->WaitFor();
  }
}

}  // namespace qnf
