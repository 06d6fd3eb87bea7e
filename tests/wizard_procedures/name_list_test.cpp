// The project setup's name lists: the add and remove rules as tables, the load rule from
// settings texts, and a round trip through a settings file on disk.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ini_file.h"
#include "name_list.h"

namespace trelon::wizard::test {
namespace {

// Builds a TNameList from its items and the selected index; the items are moved into it and
// nothing is checked, so a case can hold any selection, including -1.
TNameList List(QStringList items, int selected) {
    return {std::move(items), selected};
}

// Compares items and selection as two expectations, so a failure shows which of the two differs.
void ExpectList(const TNameList& actual, const TNameList& expected) {
    EXPECT_EQ(actual.Items, expected.Items);
    EXPECT_EQ(actual.Selected, expected.Selected);
}

// Rules shown by the table: the text is trimmed first; empty, blank or placeholder text is
// refused; a name already present is refused with the selection kept; names differ by letter case;
// a new name goes to index 0 and becomes selected, e.g. "  Сидоров \t" onto Иванов, Петров gives
// Сидоров, Иванов, Петров with selection 0.
TEST(NameList, AddsATrimmedNewNameAtTheTopAndSelectsIt) {
    struct TCase {
        const char* Why;
        TNameList Before;
        QString Text;
        // Each list has its own placeholder, so "МЕСТО" is refused only when the workplaces'
        // placeholder is passed.
        QStringView Placeholder;
        bool Added;
        TNameList After;
    };
    const TNameList two = List({"Иванов", "Петров"}, 1);
    const TCase cases[] = {
        {"new, trimmed", two, "  Сидоров \t", kVerifierKeys.Placeholder, true,
         List({"Сидоров", "Иванов", "Петров"}, 0)},
        {"into an empty list",
         {},
         "Лаборатория 2",
         kWorkplaceKeys.Placeholder,
         true,
         List({"Лаборатория 2"}, 0)},
        {"empty", two, "", kVerifierKeys.Placeholder, false, two},
        {"blanks only", two, "   ", kVerifierKeys.Placeholder, false, two},
        {"the names' placeholder", two, " Ф.И.О. ", kVerifierKeys.Placeholder, false, two},
        {"the workplaces' placeholder", two, "МЕСТО", kWorkplaceKeys.Placeholder, false, two},
        {"a duplicate: the selection stays", two, "Иванов ", kVerifierKeys.Placeholder, false, two},
        {"another letter case is another name", two, "петров", kVerifierKeys.Placeholder, true,
         List({"петров", "Иванов", "Петров"}, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // A copy, since every case starts from the shared const list two.
        TNameList list = c.Before;
        EXPECT_EQ(AddName(list, c.Text, c.Placeholder), c.Added);
        ExpectList(list, c.After);
    }
}

// Removing drops the selected item and then selects index 0, or -1 once the list is empty; with
// nothing selected (-1) it returns false and leaves the list as it was. E.g. А, Б, В with 2
// selected gives А, Б with 0.
TEST(NameList, RemovingTheSelectedSelectsTheFirstLeft) {
    struct TCase {
        TNameList Before;
        bool Removed;
        TNameList After;
    };
    const TCase cases[] = {
        {List({"А", "Б", "В"}, 2), true, List({"А", "Б"}, 0)},
        {List({"А", "Б", "В"}, 0), true, List({"Б", "В"}, 0)},
        {List({"А"}, 0), true, List({}, -1)},
        {List({"А", "Б"}, -1), false, List({"А", "Б"}, -1)},
    };
    for (const TCase& c : cases) {
        // The cases carry no description, so the trace is the list joined with commas plus its
        // selection.
        SCOPED_TRACE(c.Before.Items.join(',').toStdString() + " " +
                     std::to_string(c.Before.Selected));
        TNameList list = c.Before;
        EXPECT_EQ(RemoveSelectedName(list), c.Removed);
        ExpectList(list, c.After);
    }
}

// FIOCOUNT bounds how many FIOn entries are read, blank entries are dropped, and CurFIO indexes
// the list left after dropping: with FIO2 blank, CurFIO=1 selects Петров. A selection past the
// list falls to 0, -1 or no CurFIO gives -1, and a count past the stored entries or a huge count
// loads only the entries present.
TEST(NameList, LoadsWhatTheSettingsHold) {
    struct TCase {
        const char* Why;
        const char* Text;
        TNameList Expected;
    };
    const TCase cases[] = {
        {"the stored selection", "FIOCOUNT=2\nFIO1=Иванов\nFIO2=Петров\nCurFIO=1\n",
         List({"Иванов", "Петров"}, 1)},
        {"count 0 ignores entries", "FIOCOUNT=0\nFIO1=Иванов\nCurFIO=0\n", List({}, -1)},
        {"empty entries skipped", "FIOCOUNT=3\nFIO1=Иванов\nFIO2=   \nFIO3=Петров\nCurFIO=1\n",
         List({"Иванов", "Петров"}, 1)},
        {"a selection past the list selects the first",
         "FIOCOUNT=2\nFIO1=Иванов\nFIO2=Петров\nCurFIO=5\n", List({"Иванов", "Петров"}, 0)},
        {"-1 selects nothing", "FIOCOUNT=1\nFIO1=Иванов\nCurFIO=-1\n", List({"Иванов"}, -1)},
        {"no selection stored", "FIOCOUNT=1\nFIO1=Иванов\n", List({"Иванов"}, -1)},
        {"a count past the entries", "FIOCOUNT=3\nFIO1=Иванов\nCurFIO=2\n", List({"Иванов"}, 0)},
        {"a corrupt count", "FIOCOUNT=4000000000\nFIO1=Иванов\nCurFIO=0\n", List({"Иванов"}, 0)},
        {"nothing stored", "", List({}, -1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TIniFile ini;
        // The cases give only keys, so the section header is put in front of each.
        ini.LoadFromText(std::string("[SetupFrm]\n") + c.Text);
        ExpectList(LoadNames(ini, kVerifierKeys), c.Expected);
    }
}

// Saving and loading a whole TProjectSettings through a real file in a temporary directory.
TEST(NameList, SettingsSurviveASettingsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("ZRT.ini").toStdString();
    TProjectSettings saved{List({"Иванов И.И.", "Петров П.П.", "Сидоров"}, 1),
                           List({"Стенд 1"}, -1), true};
    // The inner scope ends the writing TIniFile after UpdateFile and before a new TIniFile reads
    // the same path.
    auto roundTrip = [&path](const TProjectSettings& settings) {
        {
            TIniFile ini(path);
            SaveProjectSettings(ini, settings);
            EXPECT_TRUE(ini.UpdateFile()) << ini.LastError();
        }
        return LoadProjectSettings(TIniFile(path));
    };
    TProjectSettings loaded = roundTrip(saved);
    ExpectList(loaded.Verifiers, saved.Verifiers);
    ExpectList(loaded.Workplaces, saved.Workplaces);
    EXPECT_TRUE(loaded.PrismPerChannel);
    // False here because the workplaces' selection was saved as -1.
    EXPECT_FALSE(loaded.BothSelected());

    // A shorter list leaves no entries of the longer one behind.
    saved.Verifiers = List({"Сидоров"}, 0);
    saved.PrismPerChannel = false;
    loaded = roundTrip(saved);
    ExpectList(loaded.Verifiers, saved.Verifiers);
    EXPECT_FALSE(loaded.PrismPerChannel);
    EXPECT_FALSE(TIniFile(path).ValueExists(kSetupSection, "FIO2"));
}

}  // namespace
}  // namespace trelon::wizard::test
