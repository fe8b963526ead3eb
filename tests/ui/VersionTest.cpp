// The version that the window shows is the build's own, set once in project().
#include "WindowFixture.h"

namespace novenar::testing {
namespace {

class VersionTest : public WindowFixture {};

TEST_F(VersionTest, CaptionAndAboutBoxShowTheProjectsVersion)
{
    EXPECT_EQ(Form->windowTitle().toStdString(), "Novenar " NOVENAR_PROJECT_VERSION);

    Answers.CloseMessage();
    Command(Form->About1);
    ASSERT_EQ(Answers.Messages.size(), 1u);
    const QString versionLine = Answers.Messages[0].Text.section(u'\n', 1, 1);
    EXPECT_TRUE(versionLine.startsWith("версия " NOVENAR_PROJECT_VERSION " (")) << qPrintable(versionLine);
}

}  // namespace
}  // namespace novenar::testing
