// What the program keeps on the disk of its own: nothing but the puzzles the user saves, its
// file dialogs included. Unix only: there Qt would keep them in the user's home.
#include "FilesFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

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

// A system library's cache, kept in the home of any program that uses the library, so not
// the program's state: fontconfig writes its font cache under ~/.cache/fontconfig when the
// system's cache is missing or older than the fonts (a fresh machine, a font just installed)
// and the user may not write the system's, as root may. Only fontconfig's own names pass.
const QRegularExpression FontCache(R"(^\.cache/fontconfig/([0-9a-f]{32}-[a-z0-9]+\.cache-[0-9]+|CACHEDIR\.TAG)$)");

// The machine's fonts as it sets them up, or fonts whose one cache folder is in the home, so
// that fontconfig surely writes its cache there.
struct Fonts {
    const char* Name;
    bool CacheInHome;
};

void PrintTo(const Fonts& fonts, std::ostream* os)
{
    *os << fonts.Name;
}

class NoStateTest : public ::testing::TestWithParam<Fonts> {};

TEST_P(NoStateTest, BothDialogsLeaveAFreshHomeEmpty)
{
    QTemporaryDir home, runtime, puzzles, fonts;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("NOVENAR_TEST_FOLDER", puzzles.path());
    if (GetParam().CacheInHome) {
        QFile config(fonts.filePath("fonts.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                     "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>\n");
        config.close();
        environment.insert("FONTCONFIG_FILE", config.fileName());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_FreshHome.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();

    ASSERT_EQ(child.exitCode(), 0) << output.constData();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();
    QStringList caches, written;
    for (const QString& path : Everything(home.path())) {
        const QString name = QDir(home.path()).relativeFilePath(path);
        (FontCache.match(name).hasMatch() ? caches : written) << name;
    }
    if (!caches.isEmpty()) {  // and the folders that hold it
        written.removeOne(".cache/fontconfig");
        written.removeOne(".cache");
    }
    EXPECT_EQ(written.join(u' '), "");
    if (GetParam().CacheInHome) {
        EXPECT_FALSE(caches.isEmpty()) << "fontconfig kept no cache in the home; the test shows nothing";
    }
    EXPECT_EQ(Everything(runtime.path()).join(u' '), "");
    EXPECT_EQ(Everything(puzzles.path()).join(u' '), puzzles.filePath("p.txt"));
}

INSTANTIATE_TEST_SUITE_P(Home, NoStateTest,
                         ::testing::Values(Fonts{"MachineFonts", false}, Fonts{"FontCacheInHome", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace novenar::testing
