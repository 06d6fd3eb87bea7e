// TSetupFrm "Настройки проекта": the second wizard page. The operator picks the verifier
// and the workplace from two editable lists kept in the settings (the rules of the lists
// live below the page, in the name lists); both go into the context's project and the
// report. Next is possible when both lists have a selection. A hidden check box keeps
// whether each channel has its own prism and shows the "Призмы" tab for it.
#pragma once

#include "base_frame.h"
#include "name_list.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace trelon::wizard {

class TOperatorDialogs;
class TVerificationContext;

class TSetupFrm : public TBaseFrame {
    Q_OBJECT
  public:
    TSetupFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent = nullptr);

    // "Внести в список" beside the list: its edit text as a new entry.
    void AddVerifier() { Add(settings_.Verifiers, cbFio_, kVerifierKeys); }
    void AddWorkplace() { Add(settings_.Workplaces, cbPlace_, kWorkplaceKeys); }
    // "Удалить из списка": the selected entry, when the operator agrees.
    void RemoveVerifier() { Remove(settings_.Verifiers, cbFio_); }
    void RemoveWorkplace() { Remove(settings_.Workplaces, cbPlace_); }
    // The hidden check box: one prism per channel, and the "Призмы" tab with it.
    void SetPrismPerChannel(bool on);
    const TProjectSettings& Settings() const { return settings_; }

    void Enter(QWidget* container) override;
    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject*) override {}
    void SaveSettings(TIniFile& ini) override;
    void LoadSettings(const TIniFile& ini) override;

  private:
    QComboBox* BuildList(const char* name, const QString& caption, const TNameListKeys& keys,
                         TNameList& list);
    void Add(TNameList& list, QComboBox* box, const TNameListKeys& keys);
    void Remove(TNameList& list, QComboBox* box);
    void Pick(TNameList& list, int index);
    void Show(const TNameList& list, QComboBox* box);
    // The context's project follows the selections; Next is possible with both.
    void Changed();

    TVerificationContext& context_;
    TOperatorDialogs& dialogs_;
    TProjectSettings settings_;
    QComboBox* cbFio_;
    QComboBox* cbPlace_;
    QCheckBox* chkMultiPrizm_;
};

}  // namespace trelon::wizard
