/*
 * Lays the four prism groups side by side with a "Считать" button below and links them to the
 * flowmeter: each group's write button writes that channel's prism, and the read button fills all
 * groups from the device. The same group values are kept in the settings section PrizmFrm, one set
 * of keys per prism, and Prisms and SetPrisms give callers the whole set at once.
 */
#include "prizm_frm.h"

#include <QGridLayout>
#include <QPushButton>

#include "context.h"
#include "controls.h"
#include "ini_file.h"
#include "prism_group.h"

namespace trelon::wizard {

namespace {

const std::string kSection = "PrizmFrm";

// The keys of prism n (1 to 4); the first prism's comparator key has no number.
struct TPrismKeys {
    std::string Name, Comparator, Amplitude, Inversion, Sensitivity;
};
TPrismKeys KeysOf(int n) {
    // Prism 2 gives NamePrizm2, Comparator2, Amplituda2, Inversia2 and Sensiv2; prism 1 gives
    // Comparator without the number.
    const std::string number = std::to_string(n);
    return {"NamePrizm" + number, n == 1 ? "Comparator" : "Comparator" + number,
            "Amplituda" + number, "Inversia" + number, "Sensiv" + number};
}

}  // namespace

TPrizmFrm::TPrizmFrm(TVerificationContext& context, QWidget* parent)
    : TBaseFrame(parent), fz_(context.Flowmeter()) {
    SetFrameName(QStringLiteral("PrizmFrm"));
    SetCaption(QStringLiteral("Фрейм настройки призм"));
    auto* grid = new QGridLayout(this);
    for (int ch = 0; ch < fz::kChannels; ++ch) {
        auto* group = new TPrismGroup(ch + 1, this);
        groups_[size_t(ch)] = group;
        grid->addWidget(group, 0, ch);
        // The lambda holds the 0-based channel, while the group was numbered ch + 1.
        connect(group, &TPrismGroup::WriteClicked, this, [this, ch] { WritePrismSettings(ch); });
    }
    auto* btnRead = Named(new QPushButton(QStringLiteral("Считать"), this), "BtnRead");
    grid->addWidget(btnRead, 1, 0);
    // The empty stretching row keeps the groups and the button at the top.
    grid->setRowStretch(2, 1);
    connect(btnRead, &QPushButton::clicked, this, &TPrizmFrm::ReadPrismSettings);
}

bool TPrizmFrm::WritePrismSettings(int channel) {
    if (channel < 0 || channel >= fz::kChannels) return false;
    return wizard::WritePrismSettings(fz_, channel, groups_[size_t(channel)]->Settings());
}

void TPrizmFrm::ReadPrismSettings() {
    // The read starts from what the groups show, and SetPrisms then shows whatever the read leaves
    // in the array.
    TPrisms prisms = Prisms();
    wizard::ReadPrismSettings(fz_, prisms);
    SetPrisms(prisms);
}

TPrisms TPrizmFrm::Prisms() const {
    TPrisms prisms;
    for (size_t ch = 0; ch < prisms.size(); ++ch) prisms[ch] = groups_[ch]->Settings();
    return prisms;
}

void TPrizmFrm::SetPrisms(const TPrisms& prisms) {
    for (size_t ch = 0; ch < prisms.size(); ++ch) groups_[ch]->SetSettings(prisms[ch]);
}

void TPrizmFrm::SaveSettings(TIniFile& ini) {
    for (int n = 1; n <= fz::kChannels; ++n) {
        const TPrismSettings prism = groups_[size_t(n - 1)]->Settings();
        const TPrismKeys keys = KeysOf(n);
        // List indices are stored, not the numbers shown.
        ini.WriteString(kSection, keys.Name, prism.Name.toStdString());
        ini.WriteInteger(kSection, keys.Comparator, prism.Comparator);
        ini.WriteInteger(kSection, keys.Amplitude, prism.Amplitude);
        ini.WriteBool(kSection, keys.Inversion, prism.Inversion);
        ini.WriteInteger(kSection, keys.Sensitivity, prism.Sensitivity);
    }
}

void TPrizmFrm::LoadSettings(const TIniFile& ini) {
    for (int n = 1; n <= fz::kChannels; ++n) {
        const TPrismKeys keys = KeysOf(n);
        TPrismSettings prism;
        // Missing keys give the name "1", the first list items, high sensitivity and no inversion;
        // SetSettings keeps out-of-range combo indices inside the lists.
        prism.Name = QString::fromStdString(ini.ReadString(kSection, keys.Name, "1"));
        prism.Comparator = int(ini.ReadInteger(kSection, keys.Comparator, 0));
        prism.Amplitude = int(ini.ReadInteger(kSection, keys.Amplitude, 0));
        prism.Inversion = ini.ReadBool(kSection, keys.Inversion, false);
        prism.Sensitivity = int(ini.ReadInteger(kSection, keys.Sensitivity, 0));
        groups_[size_t(n - 1)]->SetSettings(prism);
    }
}

}  // namespace trelon::wizard
