/*
 * Edits and persists a TNameList of names with one selection, kept in the ini section SetupFrm.
 * Each list is stored as a count key, item keys numbered from 1 and a current-index key. Loading
 * caps the count at 1000 and compacts away empty entries. Saving writes the whole list and then
 * deletes numbered keys left from a longer list saved earlier.
 */
#include "name_list.h"

#include <algorithm>
#include <string>

#include "ini_file.h"

namespace trelon::wizard {

namespace {
constexpr char kPrismKey[] = "MultiPrizm";
constexpr long long kMaxNames = 1000;  // far beyond a real list: a corrupt count reads no more

std::string ItemKey(const TNameListKeys& keys, int number) {
    return keys.Item + std::to_string(number);
}
}  // namespace

bool AddName(TNameList& list, const QString& text, QStringView placeholder) {
    const QString name = text.trimmed();
    // The duplicate test uses the trimmed text and is case-sensitive.
    if (name.isEmpty() || name == placeholder || list.Items.contains(name)) return false;
    // New names go to the top and become the selection at index 0.
    list.Items.prepend(name);
    list.Selected = 0;
    return true;
}

bool RemoveSelectedName(TNameList& list) {
    if (!list.HasSelection()) return false;
    list.Items.removeAt(list.Selected);
    // The selection moves to the first entry, wherever the removed one stood.
    list.Selected = list.Items.isEmpty() ? -1 : 0;
    return true;
}

TNameList LoadNames(const TIniFile& ini, const TNameListKeys& keys) {
    TNameList list;
    // A negative stored count runs no iterations, so it gives an empty list.
    const long long count = std::min(ini.ReadInteger(kSetupSection, keys.Count, 0), kMaxNames);
    for (long long i = 1; i <= count; ++i) {
        const QString name =
            QString::fromStdString(ini.ReadString(kSetupSection, ItemKey(keys, int(i)), {}));
        // Empty entries are dropped, so indexes shift: with FIO1 empty and FIO2 "A", "A" sits at
        // index 0, and CurFIO is applied to that compacted list.
        if (!name.trimmed().isEmpty()) list.Items << name;
    }
    if (list.Items.isEmpty()) return list;
    const long long current = ini.ReadInteger(kSetupSection, keys.Current, -1);
    // With 3 entries, a stored 1 selects index 1, a stored 5 selects 0, and -1 or a missing key
    // selects none.
    if (current >= 0) list.Selected = current < list.Items.size() ? int(current) : 0;
    return list;
}

void SaveNames(TIniFile& ini, const TNameListKeys& keys, const TNameList& list) {
    const int count = int(list.Items.size());
    ini.WriteInteger(kSetupSection, keys.Count, count);
    for (int i = 0; i < count; ++i)
        ini.WriteString(kSetupSection, ItemKey(keys, i + 1), list.Items[i].toStdString());
    // Deletes from count+1 upward until the first key that is missing. A list of 5 saved as 3
    // loses FIO4 and FIO5.
    for (int i = count + 1; ini.ValueExists(kSetupSection, ItemKey(keys, i)); ++i)
        ini.DeleteKey(kSetupSection, ItemKey(keys, i));
    ini.WriteInteger(kSetupSection, keys.Current, list.HasSelection() ? list.Selected : -1);
}

TProjectSettings LoadProjectSettings(const TIniFile& ini) {
    return {LoadNames(ini, kVerifierKeys), LoadNames(ini, kWorkplaceKeys),
            ini.ReadBool(kSetupSection, kPrismKey, false)};
}

void SaveProjectSettings(TIniFile& ini, const TProjectSettings& settings) {
    SaveNames(ini, kVerifierKeys, settings.Verifiers);
    SaveNames(ini, kWorkplaceKeys, settings.Workplaces);
    ini.WriteBool(kSetupSection, kPrismKey, settings.PrismPerChannel);
}

}  // namespace trelon::wizard
