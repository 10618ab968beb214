// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/folder_access_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/typography.h"
#include "base/edition.h"
#include "engine/folder_access.h"
#include "settings/settings_header.h"
#include "settings/settings_pages.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

// Builds one row per suggested folder, once; nothing here rebuilds the rows afterwards.
FolderAccessSection::FolderAccessSection(Store& store, FolderAccess& folders, QWidget* parent)
    : QWidget(parent), store_(store), folders_(folders) {
    setObjectName(QStringLiteral("folderAccess"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addWidget(settingsHeader(QStringLiteral("Folder access"), "folder.badge.plus", this));
    // The caption's %1 becomes the edition's display name.
    column->addWidget(settingsCaption(
        toQString("Some folders are read only once you allow them. Downloads, Pictures, Music and "
                  "Movies are always included. Allow any of these and %1 remembers it; removing "
                  "one stops it being scanned.")
            .arg(toQString(Edition::displayName)),
        this));
    // Each row holds the folder's name in bold, its path in a monospace caption, why it is
    // suggested, an "Allowed" mark and a Remove button.
    for (const auto& folder : FolderAccess::suggested()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        auto* name = new QLabel(toQString(folder.name), this);
        name->setFont(textFont(TextStyle::body, QFont::DemiBold));
        auto* path = new QLabel(toQString(folder.path), this);
        // A fixed-width caption font for the path.
        QFont mono = textFont(TextStyle::caption);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        path->setFont(mono);
        path->setForegroundRole(QPalette::PlaceholderText);
        title->addWidget(name);
        title->addWidget(path);
        title->addStretch(1);
        texts->addLayout(title);
        texts->addWidget(settingsCaption(toQString(folder.why), this));
        row->addLayout(texts, 1);
        auto* allowed = new QLabel(QStringLiteral("Allowed"), this);
        allowed->setFont(textFont(TextStyle::caption, QFont::DemiBold));
        QPalette green = allowed->palette();
        green.setColor(QPalette::WindowText, systemColor(SystemColor::green, false));
        allowed->setPalette(green);
        row->addWidget(allowed, 0, Qt::AlignTop);
        auto* remove = new QPushButton(QStringLiteral("Remove"), this);
        // The folder's id makes each button's object name its own, given distinct ids.
        remove->setObjectName(QStringLiteral("folderRemove-") + toQString(folder.id));
        row->addWidget(remove, 0, Qt::AlignTop);
        column->addLayout(row);
        // The folder is captured by value, so the slot keeps its own copy after the loop's
        // reference is gone.
        connect(remove, &QPushButton::clicked, this, [this, folder] {
            // How the write went is told to those following the writes (a save notice).
            (void)folders_.remove(folder);
            // Finishes on its own; a second press starts a second rescan.
            auto rescanning = store_.rescan(folder);
            // The rescan's handle is kept only to be marked unused, so the press returns without
            // waiting for it.
            Q_UNUSED(rescanning);
        });
    }
}

} // namespace bramwick
