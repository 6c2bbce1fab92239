// The protected form of passwords.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/PasswordVault.h"

using namespace qnf;

namespace {

// Checks that a protected password is plain storable text that opens to the same bytes, and that
// altered or foreign text is refused. Each test gives its vault a temporary settings folder, so
// keys of different tests never mix. Protect comes first, and its output is what Unprotect or a
// second vault then gets.
TEST(PasswordVault, ProtectedFormIsStorableAndReadsBack) {
  TempFolder settings;
  PasswordVault vault(settings.Path());
  // The high bytes are not valid UTF-8, so a password has to pass through as raw bytes.
  const std::string passwords[] = {"x", "with space", "\xE4\xF6\xFC high bytes", std::string(300, 'p')};
  for (const std::string &plain : passwords) {
    std::string sealed, error, opened;
    ASSERT_TRUE(vault.Protect(plain, sealed, error)) << error;
    EXPECT_TRUE(PasswordVault::IsProtected(sealed));
    // (a one-letter password may well occur in the encoding by chance)
    if (plain.size() > 4) {
      EXPECT_EQ(sealed.find(plain), std::string::npos);
    }
    // The string is a set of allowed characters, not a prefix to match.
    EXPECT_EQ(sealed.find_first_not_of("QP1:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << sealed;
    ASSERT_TRUE(vault.Unprotect(sealed, opened, error)) << error;
    EXPECT_EQ(opened, plain);
  }
}

TEST(PasswordVault, SamePasswordTwiceGivesTwoForms) {
  TempFolder settings;
  PasswordVault vault(settings.Path());
  std::string a, b, error;
  ASSERT_TRUE(vault.Protect("same", a, error));
  ASSERT_TRUE(vault.Protect("same", b, error));
  EXPECT_NE(a, b);
}

TEST(PasswordVault, AnotherVaultOverTheSameFolderReads) {
  TempFolder settings;
  std::string sealed, error, opened;
  ASSERT_TRUE(PasswordVault(settings.Path()).Protect("pw", sealed, error));
  // The two vaults share only the folder, so the key must have been stored there by the first
  // call.
  ASSERT_TRUE(PasswordVault(settings.Path()).Unprotect(sealed, opened, error)) << error;
  EXPECT_EQ(opened, "pw");
}

TEST(PasswordVault, MakesTheSettingsFolderAndAPrivateKey) {
  TempFolder base;
  std::string folder = base.File("a/b/quenfold");
  PasswordVault vault(folder);
  std::string sealed, error;
  ASSERT_TRUE(vault.Protect("pw", sealed, error)) << error;
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(vault.KeyFilePath()), 0600u);
}

TEST(PasswordVault, TamperedOrForeignValuesDoNotOpen) {
  TempFolder settings, other;
  PasswordVault vault(settings.Path());
  std::string sealed, error, opened;
  ASSERT_TRUE(vault.Protect("pw", sealed, error));
  std::string tampered = sealed;
  // An 'A' becomes 'B' and anything else becomes 'A', so the text differs whatever stood there.
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(vault.Unprotect(tampered, opened, error));
  EXPECT_FALSE(vault.Unprotect("QP1:", opened, error));
  EXPECT_FALSE(vault.Unprotect("QP1:@@@", opened, error));
  EXPECT_FALSE(vault.Unprotect("plain", opened, error));
  PasswordVault foreign(other.Path());
  EXPECT_FALSE(foreign.Unprotect(sealed, opened, error));  // no key there, and none is made
  EXPECT_EQ(ModeOf(foreign.KeyFilePath()), 0u);
}

}  // namespace
