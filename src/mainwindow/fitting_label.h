// SPDX-License-Identifier: GPL-3.0-or-later
// A toned line of the disk header that shows the first of its texts that fits its width.
#pragma once

#include <vector>

#include <QString>

#include "mainwindow/tone_label.h"

namespace bramwick {

// A line that shows the first of its texts that fits its width, else the last.
class FittingLabel : public ToneLabel {
    Q_OBJECT

  public:
    using ToneLabel::ToneLabel;
    void setCandidates(std::vector<QString> candidates);
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void choose();
    std::vector<QString> candidates_;
};

} // namespace bramwick
