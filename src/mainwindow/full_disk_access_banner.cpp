// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/full_disk_access_banner.h"

#include <QHBoxLayout>
#include <QLabel>

#include "appearance/icons.h"
#include "appearance/window_dressing.h"
#include "mainwindow/tone_label.h"
#include "store/to_qstring.h"

namespace bramwick {

// The bar is tinted orange with a matching shield. It holds one fixed sentence and a button that
// only forwards its click as grantRequested.
FullDiskAccessBanner::FullDiskAccessBanner(Store& store, QWidget* parent)
    : TintedBar(parent), store_(store) {
    setObjectName(QStringLiteral("fullDiskAccessBanner"));
    setTint(systemColor(SystemColor::orange, false));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    auto* shield = new QLabel(this);
    shield->setPixmap(
        Icons::icon("lock.shield", systemColor(SystemColor::orange, false)).pixmap(18, 18));
    row->addWidget(shield);
    auto* text =
        new ToneLabel("accessBannerText", TextStyle::callout, std::nullopt, Tones::primary, this);
    text->setText(
        QStringLiteral("Some folders of your home can't be read, so sizes may be too low."));
    row->addWidget(text);
    row->addStretch(1);
    grant_ = new QPushButton(QStringLiteral("How to Fix\u2026"), this);
    grant_->setObjectName(QStringLiteral("grantAccess"));
    connect(grant_, &QPushButton::clicked, this, &FullDiskAccessBanner::grantRequested);
    row->addWidget(grant_);
    // The banner tracks the store's access flag. Calling follow() once here sets the right
    // visibility before any change is announced.
    connect(&store_, &Store::hasFullDiskAccessChanged, this, &FullDiskAccessBanner::follow);
    follow();
}

void FullDiskAccessBanner::follow() {
    // The banner shows only while the store reports no full disk access.
    showWhen(this, !store_.hasFullDiskAccess());
}

} // namespace bramwick
