// CMapiSession against the recording fake provider: the exact calls, flags
// and arguments of each path, and what the session keeps of their results.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "FakeProvider.h"
#include "mail/Cmapi.h"

namespace qnf {
namespace {

using Calls = std::vector<std::string>;

class CMapiSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Fake.Ready()) << "fake provider not built"; }
  void LoadAndLogon() {
    ASSERT_TRUE(Session.LoadMapi(QNF_FAKE_PROVIDER_DIR));
    ASSERT_TRUE(Session.Logon("Work", "secret"));
  }
  // The calls made since the last look.
  Calls NewCalls() {
    const Calls all = Fake.Calls();
    Calls fresh(all.begin() + static_cast<long>(Seen), all.end());
    Seen = all.size();
    return fresh;
  }

  FakeProvider Fake{QNF_FAKE_PROVIDER_DIR};
  CMapiSession Session;
  std::size_t Seen = 0;
};

struct LogonCase {
  const char *Name;
  const char *Profile;
  const char *Password;
  std::vector<std::uint32_t> Results;  // what the fake answers, in turn
  bool Expected;
  std::uint32_t ExpectedLastResult;    // LastResult starts at 77
  Calls ExpectedCalls;
};
void PrintTo(const LogonCase &c, std::ostream *os) { *os << c.Name; }

class CMapiLogonTest : public CMapiSessionTest, public ::testing::WithParamInterface<LogonCase> {};

TEST_P(CMapiLogonTest, CallsAndResult) {
  const LogonCase &c = GetParam();
  ASSERT_TRUE(Session.LoadMapi(QNF_FAKE_PROVIDER_DIR));
  Fake.Script("MAPILogon", c.Results);
  Session.LastResult = 77;
  EXPECT_EQ(Session.Logon(c.Profile, c.Password), c.Expected);
  EXPECT_EQ(NewCalls(), c.ExpectedCalls);
  EXPECT_EQ(Session.LastResult, c.ExpectedLastResult);
  EXPECT_EQ(Session.SessionHandle != 0, c.Expected) << "a failed logon keeps no handle";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CMapiLogonTest,
    ::testing::Values(
        LogonCase{"Accepted", "Work", "secret", {0}, true, 0,
                  {"MAPILogon ui=0 profile='Work' password='secret' flags=0x42 reserved=0"}},
        LogonCase{"EmptyPasswordAsksForTheDialog", "Work", "", {0}, true, 0,
                  {"MAPILogon ui=0 profile='Work' password='' flags=0x43 reserved=0"}},
        LogonCase{"EmptyProfileAsksForTheDialog", "", "secret", {0}, true, 0,
                  {"MAPILogon ui=0 profile='' password='secret' flags=0x43 reserved=0"}},
        LogonCase{"NullsArePassedAsNulls", nullptr, nullptr, {0}, true, 0,
                  {"MAPILogon ui=0 profile=(null) password=(null) flags=0x43 reserved=0"}},
        LogonCase{"FailureIsRetriedWithTheDialog", "Work", "wrong", {3, 0}, true, 0,
                  {"MAPILogon ui=0 profile='Work' password='wrong' flags=0x42 reserved=0",
                   "MAPILogon ui=0 profile='Work' password=(null) flags=0x43 reserved=0"}},
        LogonCase{"RetryFailureIsKept", "Work", "wrong", {2, 3}, false, 3,
                  {"MAPILogon ui=0 profile='Work' password='wrong' flags=0x42 reserved=0",
                   "MAPILogon ui=0 profile='Work' password=(null) flags=0x43 reserved=0"}},
        LogonCase{"CancelOnTheRetry", "Work", "wrong", {3, 1}, false, 1,
                  {"MAPILogon ui=0 profile='Work' password='wrong' flags=0x42 reserved=0",
                   "MAPILogon ui=0 profile='Work' password=(null) flags=0x43 reserved=0"}},
        LogonCase{"UserAbortIsNotRetried", "Work", "", {1}, false, 77,
                  {"MAPILogon ui=0 profile='Work' password='' flags=0x43 reserved=0"}}),
    [](const ::testing::TestParamInfo<LogonCase> &info) { return std::string(info.param.Name); });

TEST_F(CMapiSessionTest, LogonLogsOffTheSessionHeldBefore) {
  LoadAndLogon();
  NewCalls();
  ASSERT_TRUE(Session.Logon("Home", "pw"));
  EXPECT_EQ(NewCalls(), (Calls{"MAPILogoff session=0x7001 ui=0 flags=0x0 reserved=0",
                               "MAPILogon ui=0 profile='Home' password='pw' flags=0x42 reserved=0"}));
}

TEST_F(CMapiSessionTest, LogonBeforeLoadingCallsNothing) {
  EXPECT_FALSE(Session.Logon("Work", "secret"));
  EXPECT_TRUE(NewCalls().empty());
}

TEST_F(CMapiSessionTest, WalkReadDeleteAndLogoff) {
  LoadAndLogon();
  NewCalls();
  ASSERT_TRUE(Session.FindNext());
  EXPECT_STREQ(Session.CurrentMessageId, "id1");
  ASSERT_TRUE(Session.FindNext());
  EXPECT_STREQ(Session.CurrentMessageId, "id2");
  ASSERT_TRUE(Session.ReadMessage());
  ASSERT_NE(Session.LastMessage, nullptr);
  EXPECT_STREQ(Session.LastMessage->Subject, "Fake subject");
  Session.FreeMessage();
  Session.FreeMessage();  // nothing left to give back
  EXPECT_EQ(Session.LastMessage, nullptr);
  ASSERT_TRUE(Session.DeleteMessage());
  ASSERT_TRUE(Session.Logoff());
  EXPECT_EQ(Session.SessionHandle, 0u);
  EXPECT_EQ(NewCalls(),
            (Calls{"MAPIFindNext session=0x7001 ui=0 type=(null) seed=(null) flags=0x4020 reserved=0",
                   "MAPIFindNext session=0x7001 ui=0 type=(null) seed='id1' flags=0x4020 reserved=0",
                   "MAPIReadMail session=0x7001 ui=0 id='id2' flags=0x800 reserved=0",
                   "MAPIFreeBuffer message",
                   "MAPIDeleteMail session=0x7001 ui=0 id='id2' flags=0x0 reserved=0",
                   "MAPILogoff session=0x7001 ui=0 flags=0x0 reserved=0"}));
}

TEST_F(CMapiSessionTest, FailedFindNextKeepsTheIdentifierAndTheCode) {
  LoadAndLogon();
  Fake.Script("MAPIFindNext", {0, 16});
  ASSERT_TRUE(Session.FindNext());
  EXPECT_FALSE(Session.FindNext());
  EXPECT_STREQ(Session.CurrentMessageId, "id1") << "the fake scribbles on failure";
  EXPECT_EQ(Session.LastResult, 16u);
}

TEST_F(CMapiSessionTest, StoreWithoutUnreadMessages) {
  LoadAndLogon();
  Fake.Script("MAPIFindNext", {16});
  EXPECT_FALSE(Session.FindNext());
  EXPECT_STREQ(Session.CurrentMessageId, "");
  EXPECT_EQ(Session.LastResult, 16u);
}

TEST_F(CMapiSessionTest, FailedReadAndDeleteKeepTheirCodes) {
  LoadAndLogon();
  ASSERT_TRUE(Session.FindNext());
  Fake.Script("MAPIReadMail", {17});
  EXPECT_FALSE(Session.ReadMessage());
  EXPECT_EQ(Session.LastResult, 17u);
  EXPECT_EQ(Session.LastMessage, nullptr);
  Fake.Script("MAPIDeleteMail", {2});
  EXPECT_FALSE(Session.DeleteMessage());
  EXPECT_EQ(Session.LastResult, 2u);
}

TEST_F(CMapiSessionTest, NoCurrentMessageCallsNothing) {
  LoadAndLogon();
  NewCalls();
  Session.LastResult = 77;
  EXPECT_FALSE(Session.ReadMessage());
  EXPECT_FALSE(Session.DeleteMessage());
  EXPECT_TRUE(NewCalls().empty());
  EXPECT_EQ(Session.LastResult, 77u);
}

TEST_F(CMapiSessionTest, LogoffWithoutLogonChangesNothing) {
  ASSERT_TRUE(Session.LoadMapi(QNF_FAKE_PROVIDER_DIR));
  Session.LastResult = 77;
  EXPECT_FALSE(Session.Logoff());
  EXPECT_EQ(Session.LastResult, 77u);
  EXPECT_TRUE(NewCalls().empty());
}

TEST_F(CMapiSessionTest, LogoffKeepsTheProviderCodeAndLetsGo) {
  LoadAndLogon();
  Fake.Script("MAPILogoff", {2});
  EXPECT_TRUE(Session.Logoff());
  EXPECT_EQ(Session.LastResult, 2u);
  EXPECT_EQ(Session.SessionHandle, 0u);
}

TEST_F(CMapiSessionTest, DestructionLogsOffAndUnloads) {
  {
    CMapiSession held;
    ASSERT_TRUE(held.LoadMapi(QNF_FAKE_PROVIDER_DIR));
    ASSERT_TRUE(held.Logon("Work", "secret"));
    ASSERT_TRUE(held.FindNext());
    ASSERT_TRUE(held.ReadMessage());  // never given back by the caller
  }
  const Calls calls = Fake.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "MAPILogoff session=0x7001 ui=0 flags=0x0 reserved=0");
  EXPECT_EQ(calls.back(), "MAPIFreeBuffer message");
}

struct LoadCase {
  const char *Name;
  std::string Folder;
};
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.Name; }

class CMapiLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CMapiLoadTest, LeavesNothingLoaded) {
  CMapiSession session;
  EXPECT_FALSE(session.LoadMapi(GetParam().Folder));
  EXPECT_FALSE(session.IsLoaded());
  EXPECT_FALSE(session.Logon("Work", "secret"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CMapiLoadTest,
    ::testing::Values(LoadCase{"MissingEntryPoint", QNF_FAKE_PROVIDER_INCOMPLETE_DIR},
                      LoadCase{"NoLibrary", QNF_FIXTURES_MAPI_DIR},
                      LoadCase{"NoSuchFolder", "/nonexistent/quenfold"},
                      LoadCase{"RelativeFolder", "bin"}, LoadCase{"EmptyFolder", ""}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.Name); });

TEST(CMapiLoad, LoadingTwiceKeepsTheFirstLoad) {
  CMapiSession session;
  ASSERT_TRUE(session.LoadMapi(QNF_FAKE_PROVIDER_DIR));
  EXPECT_TRUE(session.LoadMapi("/nonexistent"));
  EXPECT_TRUE(session.IsLoaded());
  session.UnloadMapi();
  EXPECT_FALSE(session.IsLoaded());
  session.UnloadMapi();
}

}  // namespace
}  // namespace qnf
