// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog in which the user chooses one folder (where a move goes, a folder to add to a
// level), opened without a loop of its own. It shows the folders of one folder at a time, beside
// the places a user keeps things (the home, the computer's root, the drives the desktop mounted);
// a path can be typed, with the folders it may continue into offered as it is typed. Its answer
// is the folder typed in it ("~" being the home the program was given, a relative path starting
// at the folder shown) or the one chosen in its list, else the folder shown; a path that is not a
// folder is refused in a note over the dialog, which stays open to be corrected; so is a folder
// given while what it was asked for cannot be done (its asker says why). It opens on the home
// unless told otherwise.
//
// It lists folders itself (FolderListing) rather than through the toolkit's file dialog, whose
// reading thread waits for good on a network or FUSE drive that stopped answering as soon as the
// folder shown holds one, and with it every close of the dialog and the program's end: a drive
// that does not answer here is said so in a note within a few seconds.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "platform/folder_listing.h"

class QCompleter;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStringListModel;

namespace bramwick {

class ElidedLabel;

class FolderDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FolderDialog(QWidget* parent = nullptr);

    // The button that answers ("Move Here", "Add to Review").
    void setAcceptLabel(const QString& label);
    QString acceptLabel() const;
    // Whether the user may make a folder in the one shown (off at first).
    void setCreatesFolders(bool creates);

    // Shows the folders of `folder` (absolute). A folder that cannot be shown is said in a note
    // and the one shown stays. One on a drive that may not answer is shown once a helper has
    // listed it (DriveProbe), a few seconds at most, while the dialog goes on answering; one
    // reached through a link onto such a drive is shown, and chosen, as where the link leads.
    void setFolder(const std::string& folder);
    // The folder shown.
    const std::string& folder() const { return shown_; }

    // The folder accepted; empty before.
    const std::string& chosen() const { return chosen_; }

    // Asked on each acceptance of a folder: why the folder cannot be taken now, or none. A
    // provider of that answer given by the asker (a signal could not return it).
    void setRefusal(std::function<std::optional<std::string>()> refusal) {
        refusal_ = std::move(refusal);
    }

    // Pressed while a drive that may not answer is being looked at, answers once the look is
    // back, unless it ended in a note.
    void accept() override;

  private:
    template <typename Answer>
    void lookAside(std::function<Answer()> look, std::function<void(const Answer&)> then);
    void showListing(const std::string& folder, const FolderListing::Listing& listing);
    void answer(const std::string& folder, FolderListing::Kind kind);
    void offerCompletions(const QString& typed);
    void askForNewFolder();
    void makeFolder(const QString& name);
    std::optional<std::string> pickedInList() const;
    void refuse(const std::string& problem);

    QListWidget* places_;
    QPushButton* parentFolder_;
    QPushButton* newFolder_;
    ElidedLabel* shownLabel_;
    QListWidget* folders_;
    QLineEdit* typed_;
    QPushButton* accept_;
    QCompleter* completer_;
    QStringListModel* completions_;
    QString completedFolder_; // the folder whose folders `completions_` holds

    std::function<std::optional<std::string>()> refusal_;
    std::string shown_;
    std::string chosen_;
    int folderAsked_ = 0;      // folders asked for so far: only the last one asked is shown
    int looks_ = 0;            // looks at drives that may not answer still out
    bool acceptAsked_ = false; // Choose pressed while a look was out: answered once all are back
};

} // namespace bramwick
