// The state panel of a pulse counter input: a framed caption, raised for a passive input and
// lowered for an active one. A click asks for the other state.
#pragma once

#include <QLabel>

namespace trelon::wizard {

class TInputPanel : public QLabel {
    Q_OBJECT
  public:
    // Passive until told otherwise.
    explicit TInputPanel(QWidget* parent = nullptr);

    // Black "Пассивный" raised, or red "Активный" lowered.
    void ShowState(bool passive);

  signals:
    void Clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace trelon::wizard
