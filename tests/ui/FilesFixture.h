// The real window with a folder of its own for files, and a game in progress to lose.
#pragma once

#include "WindowFixture.h"

#include "board/BoardState.h"
#include "tests/SavedPuzzles.h"
#include "ui/text/AppTitle.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QTemporaryDir>

namespace novenar::testing {

// Counts the progress dialogs that show while it lives, and which are still up.
class ProgressWatch final : public QObject {
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    int Shown = 0;
    static bool AnyUp()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched))
            ++Shown;
        return false;
    }
};

class FilesFixture : public WindowFixture {
protected:
    QTemporaryDir Folder;

    // A name inside the test's folder; an absolute path stays as it is.
    QString PathOf(const QString& name) const { return QDir::isAbsolutePath(name) ? name : Folder.filePath(name); }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray ReadFile(const QString& name) const
    {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Open(const QString& name)
    {
        Answers.AnswerFileDialog(name.isEmpty() ? name : PathOf(name));
        Command(Form->Open1);
    }

    void SaveAs(const QString& name)
    {
        Answers.AnswerFileDialog(name.isEmpty() ? name : PathOf(name));
        Command(Form->SaveAs1);
    }

    // Runs a file command, answers its dialog with `name` and closes the one message it shows.
    SeenMessage RunToAMessage(QAction* command, const QString& name)
    {
        Answers.AnswerFileDialog(PathOf(name));
        Answers.CloseMessage();
        Command(command);
        EXPECT_EQ(Answers.Messages.size(), 1u);
        return Answers.Messages.empty() ? SeenMessage{} : Answers.Messages.back();
    }

    static void ExpectAnErrorReport(const SeenMessage& message)
    {
        EXPECT_EQ(message.Icon, QMessageBox::Critical);
        EXPECT_EQ(message.Title, ui::ApplicationTitle());
        EXPECT_TRUE(message.Text.endsWith(u'.')) << qPrintable(message.Text);
    }

    // A game in progress: two givens, a player's digit painted red by a failed check.
    void StartAGame()
    {
        Choose(0, 0, 1);
        Choose(8, 8, 9);
        Command(Form->CheatModeMenu);
        Choose(4, 4, 5);
        Cell(4, 4)->SetFontColour(board::Red);
    }

    void ExpectTheGameUntouched()
    {
        EXPECT_EQ(Shown()[0], "1........");
        EXPECT_EQ(Shown()[4], "....5....");
        EXPECT_EQ(Shown()[8], "........9");
        EXPECT_EQ(Colour(4, 4), QColor(255, 0, 0));
        EXPECT_TRUE(Cell(0, 0)->font().bold());
        EXPECT_FALSE(Cell(4, 4)->font().bold());
        EXPECT_TRUE(Form->CheatModeMenu->isChecked());
        EXPECT_EQ(Form->EditLbl->text(), "Игра (с подсказкой)");
        EXPECT_EQ(board::FilledCount, 3);
        EXPECT_EQ(board::Givens[0][0], 1);
        EXPECT_EQ(board::Givens[4][4], 0);
    }
};

}  // namespace novenar::testing
