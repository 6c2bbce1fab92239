// Emptying the message folder: which entries go, which stay, where it
// stops, and that nothing outside the folder is touched.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "messages/MessageTestSupport.h"
#include "platform/os/DeleteFolderFiles.h"

using msgtest::ReadAll;
using msgtest::WriteAll;
using qnf::DeleteFolderFiles;

namespace {

// Hidden and System make dot entries and dangling links show up, so a link left behind can't go
// unnoticed. Sorting lets a test compare with a fixed list.
QStringList Entries(const QString &folder) {
  QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

// The names in the order the file system lists them, dot entries left out.
QStringList ListingOrder(const QString &folder) {
  // QDir sorts by name unless told otherwise, so readdir is used directly here. A folder that
  // can't be opened gives an empty list.
  QStringList names;
  if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
    while (const dirent *entry = ::readdir(dir))
      if (entry->d_name[0] != '.') names << QFile::decodeName(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

}  // namespace

// QVERIFY and QCOMPARE return from the slot when they fail, so anything that must be put back,
// such as the current folder, is put back before the first check that could fail.
class DeleteFolderFilesTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test pairs this slot with the one of the same name without _data and runs that once for
  // each row.
  void refusesPathsItMustNotTouch_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/";
    QTest::newRow("three characters") << "/ab";
    QTest::newRow("no slash") << "MsgStore";
    QTest::newRow("empty") << "";
  }
  void refusesPathsItMustNotTouch() {
    QFETCH(QString, path);
    // A missing folder gives true, as missingFolderCountsAsDone shows, so false here means the
    // path itself was refused, not that nothing was found there.
    QVERIFY(!DeleteFolderFiles(path.toStdString()));
  }

  void relativeNameWithoutSlashTouchesNothing() {
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("MsgStore"));
    QVERIFY(WriteAll(root.path() + "/MsgStore/a.eml", "x"));
    const QString here = QDir::currentPath();
    // From here the bare name does lead to a real folder with a file in it, so the refusal must
    // come from the missing slash.
    QVERIFY(QDir::setCurrent(root.path()));
    const bool result = DeleteFolderFiles("MsgStore");
    // Going back comes before the checks: a failed check would otherwise leave later tests running
    // in a temporary folder that is being removed.
    QDir::setCurrent(here);
    QVERIFY(!result);
    QVERIFY(QFile::exists(root.path() + "/MsgStore/a.eml"));
  }

  void missingFolderCountsAsDone() {
    QTemporaryDir root;
    QVERIFY(DeleteFolderFiles((root.path() + "/not-there").toStdString()));
  }

  void removesFilesAndEmptyFoldersKeepsDotEntries_data() {
    QTest::addColumn<bool>("trailingSlash");
    QTest::newRow("folder") << false;
    QTest::newRow("folder/") << true;
  }
  void removesFilesAndEmptyFoldersKeepsDotEntries() {
    QFETCH(bool, trailingSlash);
    QTemporaryDir root;
    const QString folder = root.path() + "/MsgStore";
    QDir().mkpath(folder + "/empty");
    // A dot folder with something in it could not be removed as an empty folder. The call must
    // pass over it and still return true.
    QDir().mkpath(folder + "/.dot-folder/inside");
    QVERIFY(WriteAll(folder + "/a.eml", "a"));
    QVERIFY(WriteAll(folder + "/b.tmp", "b"));
    QVERIFY(WriteAll(folder + "/.dot-file", "kept"));
    QVERIFY(WriteAll(folder + "/read-only.eml", "r"));
    // Removing a name needs write permission on the folder, not on the file, so a read-only file
    // must go like the others.
    QVERIFY(QFile::setPermissions(folder + "/read-only.eml", QFile::ReadOwner));
    QVERIFY(DeleteFolderFiles((folder + (trailingSlash ? "/" : "")).toStdString()));
    QCOMPARE(Entries(folder), (QStringList{".dot-file", ".dot-folder"}));
    QCOMPARE(Entries(folder + "/.dot-folder"), QStringList{"inside"});
    QVERIFY(QFileInfo(folder).isDir());
  }

  void stopsAtTheFirstEntryThatCannotGo() {
    QTemporaryDir root;
    const QString folder = root.path() + "/MsgStore";
    // With a child inside, this folder can't be removed as an empty one and becomes the entry that
    // stops the run.
    QDir().mkpath(folder + "/full/child");
    for (const char *name : {"1.eml", "2.eml", "3.eml", "4.eml", "5.eml", "6.eml"})
      QVERIFY(WriteAll(folder + "/" + name, name));
    // Taken before the call, since the entries that go can no longer be listed afterwards. If the
    // order is 3.eml, full, 1.eml and so on, blocked is 1 and just 3.eml is expected to go.
    const QStringList order = ListingOrder(folder);
    const int blocked = order.indexOf("full");
    QVERIFY(blocked >= 0);
    QVERIFY(!DeleteFolderFiles(folder.toStdString()));
    // Everything before the non-empty folder went; it and everything after stay.
    QStringList expected = order.mid(blocked);
    // Entries sorts by name, so the expected names need the same order.
    expected.sort();
    QCOMPARE(Entries(folder), expected);
    QCOMPARE(Entries(folder + "/full"), QStringList{"child"});
  }

  void removesLinksNeverWhatTheyPointAt() {
    QTemporaryDir root;
    const QString folder = root.path() + "/MsgStore";
    QDir().mkpath(folder);
    QDir().mkpath(root.path() + "/outside/folder");
    QVERIFY(WriteAll(root.path() + "/outside/file.txt", "precious"));
    QVERIFY(WriteAll(root.path() + "/outside/folder/inner.txt", "precious too"));
    // Read-only on purpose: changing permissions through a link acts on its target, and the check
    // of WriteOwner below would show that.
    QVERIFY(QFile::setPermissions(root.path() + "/outside/file.txt", QFile::ReadOwner));
    QVERIFY(QFile::link(root.path() + "/outside/file.txt", folder + "/to-file.eml"));
    QVERIFY(QFile::link(root.path() + "/outside/folder", folder + "/to-folder"));
    // The target doesn't exist, so a test for existence that follows links would miss this entry
    // and leave it in the folder.
    QVERIFY(QFile::link(root.path() + "/nowhere", folder + "/dangling"));
    QVERIFY(DeleteFolderFiles(folder.toStdString()));
    QCOMPARE(Entries(folder), QStringList{});
    QCOMPARE(ReadAll(root.path() + "/outside/file.txt"), QByteArray("precious"));
    QCOMPARE(QFile::permissions(root.path() + "/outside/file.txt") & QFile::WriteOwner, QFile::Permissions());
    QCOMPARE(ReadAll(root.path() + "/outside/folder/inner.txt"), QByteArray("precious too"));
  }

  void leavesTheFolderWhenItIsTheCurrentOne() {
    QTemporaryDir root;
    const QString folder = root.path() + "/MsgStore";
    QDir().mkpath(folder);
    QVERIFY(WriteAll(folder + "/a.eml", "a"));
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    // The path passed is the process's own current folder. Afterwards the folder is empty and the
    // process stands in its parent.
    const bool result = DeleteFolderFiles(QDir::currentPath().toStdString());
    // Read before the next line changes the current folder again.
    const QString after = QDir::currentPath();
    QDir::setCurrent(here);
    QVERIFY(result);
    // Both sides are made canonical because the temporary path may itself lead through a link.
    QCOMPARE(QDir(after).canonicalPath(), QDir(root.path()).canonicalPath());
    QCOMPARE(Entries(folder), QStringList{});
  }
};

// Supplies main. The moc output included after it needs the full class declaration, because the
// Q_OBJECT class lives in this source file.
QTEST_MAIN(DeleteFolderFilesTest)
#include "DeleteFolderFilesTest.moc"
