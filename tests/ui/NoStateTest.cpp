// What the program keeps on the disk of its own: nothing but the puzzles the user saves, its
// file dialogs included. Unix only: there Qt would keep them in the user's home.
#include "FilesFixture.h"

#include <QDirIterator>
#include <QProcess>

namespace novenar::testing {
namespace {

// Everything under `folder`, hidden files included.
QStringList Everything(const QString& folder)
{
    QStringList found;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        found << entries.next();
    return found;
}

// Run by NoStateTest as a program of its own, in a home made for it.
class DISABLED_FreshHome : public FilesFixture {};

TEST_F(DISABLED_FreshHome, UsesBothDialogs)
{
    const QString folder = qEnvironmentVariable("NOVENAR_TEST_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    Choose(0, 0, 1);
    for (int i = 0; i < 2; ++i) {
        Answers.AnswerFileDialog(folder + "/p.txt");
        Command(Form->SaveAs1);
        Answers.AnswerFileDialog("p.txt", folder);
        Command(Form->Open1);
    }
    EXPECT_EQ(Shown()[0], "1........");
    EXPECT_TRUE(Answers.Messages.empty());
}

TEST(NoStateTest, BothDialogsLeaveAFreshHomeEmpty)
{
    QTemporaryDir home, runtime, puzzles;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("NOVENAR_TEST_FOLDER", puzzles.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_FreshHome.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();

    ASSERT_EQ(child.exitCode(), 0) << output.constData();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();
    EXPECT_EQ(Everything(home.path()).join(u' '), "");
    EXPECT_EQ(Everything(runtime.path()).join(u' '), "");
    EXPECT_EQ(Everything(puzzles.path()).join(u' '), puzzles.filePath("p.txt"));
}

}  // namespace
}  // namespace novenar::testing
