// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/schedule_sheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "appearance/screen_fitter.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_scene.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "engine/auto_clean.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "settings/auto_clean_form.h"
#include "settings/save_notice.h"
#include "settings/settings_pages.h"
#include "settings/settings_values.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// A category's name beside its switch, as written ("&" is no shortcut mark, which a label with a
// buddy would take it for); a click on it flips the switch, as a click on the switch's own text
// would.
class SwitchName : public QLabel {
  public:
    SwitchName(const QString& name, QCheckBox* toggle, QWidget* parent)
        : QLabel(name, parent), toggle_(toggle) {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            toggle_->isEnabled())
            toggle_->click();
        QLabel::mouseReleaseEvent(event);
    }

  private:
    QCheckBox* toggle_;
};

std::int64_t foundBytes(const Store& store, const std::string& id) {
    auto state = store.states().find(id);
    if (state == store.states().end()) return 0;
    std::int64_t total = 0;
    for (const auto& item : state->second.items)
        total += item.size;
    return total;
}

} // namespace

ScheduleSheet::ScheduleSheet(Store& store, Settings& settings, QWidget* parent)
    : QDialog(parent), store_(store), settings_(settings),
      excluded_(AutoClean::excluded(settings)) {
    setObjectName(QStringLiteral("scheduleSheet"));
    setWindowTitle(QStringLiteral("Scheduled clean"));
    setWindowModality(Qt::WindowModal);
    // Dressed like every window, on the skin's backdrop, and following the stored skin.
    SkinScene::attach(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new SkinBackdrop(this);
    outer->addWidget(body);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Scheduled clean"), this);
    title->setFont(textFont(TextStyle::title2, QFont::Bold));
    column->addWidget(title);

    saveNotice_ = new SaveNotice(settings_, this);
    saveNotice_->setObjectName(QStringLiteral("sheetSaveNotice"));

    autoClean_ = new AutoCleanForm(store_, settings_, *saveNotice_, AutoCleanForm::Arming::byStore,
                                   AutoCleanForm::Layout::sheet, column->spacing(), this);
    column->addWidget(autoClean_);

    auto* header = new QLabel(QStringLiteral("What it may clean"), this);
    header->setFont(textFont(TextStyle::headline));
    column->addWidget(header);
    column->addWidget(settingsCaption(
        QStringLiteral("Only Safe to Remove categories \u2014 caches, logs and build data that "
                       "come back on their own. Never your files, never anything needing your "
                       "password, and never the Trash."),
        this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Every row has its switch, which Tab scrolls into view: the list is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    list_ = list;
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(6);
    for (const auto& category : SettingsValues::scheduleCandidates(store_.categories())) {
        auto* row = new QHBoxLayout;
        auto* toggle = new QCheckBox(list);
        toggle->setObjectName(QStringLiteral("sheetTake-") + toQString(category.id));
        // Its name is the label beside it, which is no part of the switch.
        toggle->setAccessibleName(toQString(category.name));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = new SwitchName(toQString(category.name), toggle, list);
        name->setObjectName(QStringLiteral("sheetName-") + toQString(category.id));
        auto* size = settingsCaption(QString(), list);
        size->setObjectName(QStringLiteral("sheetSize-") + toQString(category.id));
        texts->addWidget(name);
        texts->addWidget(size);
        row->addWidget(toggle, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        rows->addLayout(row);
        switches_[category.id] = toggle;
        sizes_[category.id] = size;
        std::string id = category.id;
        // Turned by a click, a key or a switch-access tool's Toggle alike; the sheet's own
        // refresh sets it with its signals blocked.
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                excluded_.erase(id);
            else
                excluded_.insert(id);
            writeExcluded();
        });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    dressScrollArea(scroll, skinOf(this));
    column->addWidget(scroll, 1);
    column->addWidget(saveNotice_);

    auto* footer = new QHBoxLayout;
    auto* history = new QPushButton(QStringLiteral("History\u2026"), this);
    history->setObjectName(QStringLiteral("sheetHistory"));
    history->setAutoDefault(false);
    connect(history, &QPushButton::clicked, this, &ScheduleSheet::historyRequested);
    allBackOn_ = new QPushButton(QStringLiteral("Turn all back on"), this);
    allBackOn_->setObjectName(QStringLiteral("sheetAllBackOn"));
    allBackOn_->setAutoDefault(false);
    connect(allBackOn_, &QPushButton::clicked, this, [this] {
        excluded_.clear();
        writeExcluded();
    });
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("sheetDone"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(history);
    footer->addWidget(allBackOn_);
    footer->addStretch(1);
    footer->addWidget(done);
    column->addLayout(footer);

    // 480 x 560 where the screen has room, and never past its free area: its list of categories
    // scrolls.
    ScreenFitter::keep(this, {480, 560});

    connect(&settingsWatch_, &SettingsWatch::changed, this, &ScheduleSheet::refresh,
            Qt::QueuedConnection);
    connect(&store_, &Store::statesChanged, this, &ScheduleSheet::refresh);
    refresh();
}

void ScheduleSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A dressed scroll area clears its base colour so the backdrop shows through; the
    // switches in it keep the window's, or their boxes would vanish.
    if (event->type() == QEvent::PaletteChange && list_) {
        QPalette palette = list_->palette();
        palette.setColor(QPalette::Base, this->palette().color(QPalette::Base));
        list_->setPalette(palette);
    }
}

void ScheduleSheet::writeExcluded() {
    saveNotice_->check(AutoClean::setExcluded(excluded_, settings_));
    refresh();
}

void ScheduleSheet::refresh() {
    autoClean_->refresh();
    for (auto& [id, toggle] : switches_) {
        QSignalBlocker block(toggle);
        toggle->setChecked(!excluded_.contains(id));
        sizes_[id]->setText(toQString(Text::byteCount(foundBytes(store_, id))));
    }
    allBackOn_->setVisible(!excluded_.empty());
}

} // namespace bramwick
