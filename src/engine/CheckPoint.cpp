#include "engine/CheckPoint.h"

#include <atomic>

namespace qnf {

namespace {

std::atomic<CheckPointHook> installed{nullptr};

struct Named {
  CheckPoint Point;
  const char *Name;
};

constexpr Named kNames[] = {
    {CheckPoint::ContentFetched, "content-fetched"},
    {CheckPoint::VerdictReached, "verdict"},
    {CheckPoint::CopyBegun, "copy-begun"},
    {CheckPoint::CopyHalfWritten, "copy-half"},
    {CheckPoint::CopyWritten, "copy-written"},
    {CheckPoint::Journaled, "journaled"},
    {CheckPoint::DeletionsFlushed, "deletions-flushed"},
    {CheckPoint::DeletionSent, "deletion-sent"},
    {CheckPoint::BeforeCommit, "before-commit"},
    {CheckPoint::SessionCommitted, "session-committed"},
    {CheckPoint::SeenRecorded, "seen-recorded"},
    {CheckPoint::ReconcileNamed, "reconcile-named"},
    {CheckPoint::ReconcileListed, "reconcile-listed"},
    {CheckPoint::ReconcileReleased, "reconcile-released"},
    {CheckPoint::ReconcileDiscarded, "reconcile-discarded"},
};

}  // namespace

const char *CheckPointName(CheckPoint point) {
  for (const Named &named : kNames)
    if (named.Point == point) return named.Name;
  return "";
}

bool CheckPointByName(const std::string &name, CheckPoint &point) {
  for (const Named &named : kNames) {
    if (name == named.Name) {
      point = named.Point;
      return true;
    }
  }
  return false;
}

void SetCheckPointHook(CheckPointHook hook) { installed.store(hook); }

void ReachCheckPoint(CheckPoint point) {
  if (CheckPointHook hook = installed.load()) hook(point);
}

}  // namespace qnf
