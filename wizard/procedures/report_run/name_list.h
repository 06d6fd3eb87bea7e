// The project setup's two name lists (verifiers and workplaces): an editable list with one
// selected entry, its add and remove rules, and its keys in the settings section
// "SetupFrm". Pure: the page only shows a list and passes the operator's text in.
#pragma once

#include <QString>
#include <QStringList>

namespace trelon {
class TIniFile;
}

namespace trelon::wizard {

struct TNameList {
    QStringList Items;
    int Selected = -1;  // -1: none

    bool HasSelection() const { return Selected >= 0 && Selected < Items.size(); }
    QString SelectedText() const { return HasSelection() ? Items[Selected] : QString(); }
};

// How a list is kept in the settings and what its empty edit shows.
struct TNameListKeys {
    const char* Count;    // number of entries
    const char* Item;     // prefix of the entries, numbered from 1
    const char* Current;  // index of the selected entry
    QStringView Placeholder;
};

inline constexpr TNameListKeys kVerifierKeys{"FIOCOUNT", "FIO", "CurFIO", u"Ф.И.О."};
inline constexpr TNameListKeys kWorkplaceKeys{"PLACECOUNT", "PLACE", "CurPLACE", u"МЕСТО"};
inline constexpr char kSetupSection[] = "SetupFrm";

// The edit text trimmed goes to the top of the list and is selected, unless it is empty,
// the placeholder, or an entry already there (case-sensitive), which change nothing.
// True when it was added.
bool AddName(TNameList& list, const QString& text, QStringView placeholder);

// Deletes the selected entry and selects the first one left (none when the list is empty).
// False when nothing was selected.
bool RemoveSelectedName(TNameList& list);

// A stored count of 0 gives an empty list; entries whose trimmed text is empty are
// skipped, the others kept as stored; the selection is the stored index when it lies in
// the list, else the first entry, and none for a negative index.
TNameList LoadNames(const TIniFile& ini, const TNameListKeys& keys);
// Writes the entries and the selection; entries of a longer list stored before are removed.
void SaveNames(TIniFile& ini, const TNameListKeys& keys, const TNameList& list);

// Everything the project setup keeps: both lists and one prism per channel ("MultiPrizm").
struct TProjectSettings {
    TNameList Verifiers;
    TNameList Workplaces;
    bool PrismPerChannel = false;

    bool BothSelected() const { return Verifiers.HasSelection() && Workplaces.HasSelection(); }
};
TProjectSettings LoadProjectSettings(const TIniFile& ini);
void SaveProjectSettings(TIniFile& ini, const TProjectSettings& settings);

}  // namespace trelon::wizard
