// Qt's own texts speak Russian like the rest of the window: the file dialogs, the scroll bars.
#include "WindowFixture.h"

#include "ui/dialog/Chooser.h"
#include "ui/text/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdint>
#include <limits>

namespace novenar::testing {
namespace {

// Every text that Qt itself puts in a dialog; folder and file names are the user's, left out.
QStringList QtTextsOf(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (auto* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (auto* widget : dialog->findChildren<QWidget*>())
        texts << widget->toolTip();
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text();
    for (auto* action : dialog->findChildren<QAction*>())  // the file list's context menu among them
        texts << action->text() << action->toolTip();
    for (auto* combo : dialog->findChildren<QComboBox*>())
        if (combo->objectName() != QLatin1String("lookInCombo"))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    for (auto* header : dialog->findChildren<QHeaderView*>())
        for (int i = 0; header->model() && i < header->count(); ++i)
            texts << header->model()->headerData(i, header->orientation()).toString();
    texts.removeAll(QString());
    texts.replaceInStrings(QStringLiteral("&"), QString());
    return texts;
}

struct SeenDialog {
    QString Title;
    QStringList Texts;
    QStringList Buttons;  // the button box's, in order
    QStringList Listed;   // the size, type and date of each entry in the file list
};

// Waits for the dialog to list `folder`, then reads every column but the names.
QStringList ListedIn(dialog::TChooser* dialog, const QString& folder)
{
    dialog->GoTo(folder);
    QTreeView* view = dialog->List();
    QStringList listed;
    if (!QTest::qWaitFor([&] { return dialog->Listed() && view->model()->rowCount() >= 3; }, 5000))
        return listed;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        for (int column = 1; column < model->columnCount(view->rootIndex()); ++column)
            listed << model->index(row, column, view->rootIndex()).data().toString();
    return listed;
}

class LanguageTest : public WindowFixture {
protected:
    QTemporaryDir Folder;  // a folder, a file and a link, for the file list to describe

    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(QDir(Folder.path()).mkdir("puzzles"));
        QFile file(Folder.filePath("p.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1500, '0'));
        file.close();
        // A shortcut on Windows, whose links must end in .lnk; a symbolic link elsewhere.
        ASSERT_TRUE(QFile::link(Folder.filePath("p.txt"), Folder.filePath("link.lnk")));
    }

    SeenDialog Look(QAction* command)
    {
        SeenDialog seen;
        Answers.Then([&seen, this](QWidget* widget) {
            auto* dialog = qobject_cast<dialog::TChooser*>(widget);
            ASSERT_NE(dialog, nullptr);
            seen.Listed = ListedIn(dialog, Folder.path());
            seen.Title = dialog->windowTitle();
            seen.Texts = QtTextsOf(dialog);
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                seen.Buttons << button->text().remove(u'&');
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Command(command);
        return seen;
    }

    // The texts with a Latin word in them, one line each; empty when there are none.
    static std::string English(const QStringList& texts)
    {
        return texts.filter(LatinWord()).join(u'\n').toStdString();
    }

    // The texts with words but no Russian one, one line each. The system's own names of file
    // types may keep a product's name in Russian ("Ярлык Windows").
    static std::string NotRussian(const QStringList& texts)
    {
        const QRegularExpression russian(QStringLiteral("[А-Яа-яЁё]{2,}"));
        QStringList foreign;
        for (const QString& text : texts)
            if (text.contains(LatinWord()) && !text.contains(russian))
                foreign << text;
        return foreign.join(u'\n').toStdString();
    }

    static QRegularExpression LatinWord() { return QRegularExpression(QStringLiteral("[A-Za-z]{2,}")); }
};

// Qt's own dialog's words, as its translation has them, on the program's own dialog.
const QStringList BothDialogsSay = {"Перейти к:", "Имя файла:", "Типы файлов:", "Все файлы (*)", "Назад", "Вперёд",
                                    "Родительский каталог", "Отмена", "Имя", "Размер", "Тип", "Дата изменения"};

// The texts of `expected` that `texts` lacks, one line each; empty when it has them all.
std::string Lacking(const QStringList& texts, const QStringList& expected)
{
    QStringList lacking;
    for (const QString& text : expected)
        if (!texts.contains(text))
            lacking << text;
    return lacking.join(u'\n').toStdString();
}

TEST_F(LanguageTest, OpenDialogSpeaksRussian)
{
    const SeenDialog seen = Look(Form->Open1);
    EXPECT_EQ(seen.Title, "Открыть");
    EXPECT_EQ(seen.Buttons.join(u'|').toStdString(), "Открыть|Отмена");
    EXPECT_EQ(Lacking(seen.Texts, BothDialogsSay), "") << qPrintable(seen.Texts.join(" | "));
    EXPECT_EQ(English(seen.Texts), "");
    EXPECT_EQ(NotRussian(seen.Listed), "");
    // "Папка", or "Папка с файлами" as Windows' Explorer calls a folder.
    EXPECT_EQ(seen.Listed.filter(QRegularExpression(QStringLiteral("^Папка"))).size(), 1)
        << qPrintable(seen.Listed.join(" | "));
    EXPECT_TRUE(seen.Listed.contains("1,46 КБ")) << qPrintable(seen.Listed.join(" | "));
}

TEST_F(LanguageTest, SaveDialogSpeaksRussian)
{
    const SeenDialog seen = Look(Form->SaveAs1);
    EXPECT_EQ(seen.Title, "Сохранить как");
    EXPECT_EQ(seen.Buttons.join(u'|').toStdString(), "Сохранить|Отмена");
    EXPECT_EQ(Lacking(seen.Texts, BothDialogsSay + QStringList{"Создать папку"}), "") << qPrintable(seen.Texts.join(" | "));
    EXPECT_EQ(English(seen.Texts), "");
}

TEST_F(LanguageTest, MessageBoxStillSaysOk)
{
    QString button;
    Answers.Then([&button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        button = box->button(QMessageBox::Ok)->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    Command(Form->About1);
    EXPECT_EQ(button, "OK");
}

// The progress of a disk job counts in the units of the file list: bytes, then powers of 1024.
TEST(DataSizeTest, WritesSizesAsTheFileListDoes)
{
    const struct {
        std::int64_t Bytes;
        const char* Says;
    } cases[] = {
        {0, "0 Б"},
        {99, "99 Б"},
        {1023, "1023 Б"},
        {1024, "1,00 КБ"},
        {1500, "1,46 КБ"},
        {1048575, "1,00 МБ"},  // 1023,999 КБ, which two decimals would round to "1024,00 КБ"
        {5000000, "4,77 МБ"},
        {std::int64_t{64} << 30, "64,00 ГБ"},
        {std::int64_t{3} << 40, "3,00 ТБ"},
        {std::numeric_limits<std::int64_t>::max(), "8,00 ЭБ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::DataSize(c.Bytes), QString::fromUtf8(c.Says)) << c.Bytes;
}

TEST_F(LanguageTest, ScrollBarMenuSpeaksRussian)
{
    for (const char* text : {"Scroll here", "Top", "Bottom", "Page up", "Scroll down"})
        EXPECT_EQ(English({QCoreApplication::translate("QScrollBar", text)}), "") << text;
}

}  // namespace
}  // namespace novenar::testing
