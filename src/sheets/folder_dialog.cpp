// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/folder_dialog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

#include "appearance/elided_label.h"
#include "appearance/focus_mark.h"
#include "appearance/screen_fitter.h"
#include "appearance/skin_backdrop.h"
#include "appearance/skin_scene.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "base/paths.h"
#include "platform/drive_probe.h"
#include "platform/folder_listing.h"
#include "platform/mounts.h"
#include "sheets/sheet_values.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

constexpr int pathRole = Qt::UserRole;

SheetValues::PathKind pathKind(FolderListing::Kind kind) {
    switch (kind) {
    case FolderListing::Kind::folder:
        return SheetValues::PathKind::folder;
    case FolderListing::Kind::other:
        return SheetValues::PathKind::other;
    case FolderListing::Kind::unanswered:
        return SheetValues::PathKind::unanswered;
    case FolderListing::Kind::missing:
        break;
    }
    return SheetValues::PathKind::missing;
}

std::string joined(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

// Where `path` leads when that is on a drive that may not answer (through a link onto a share),
// so that drive is looked at only aside and is the folder shown or chosen; `path` otherwise.
std::string throughLinksOntoQuietDrive(const std::string& path) {
    std::string led = FolderListing::throughLinks(path);
    return DriveProbe::quietHolder(led) ? led : path;
}

QIcon folderIcon(bool mayNotAnswer) {
    return QApplication::style()->standardIcon(mayNotAnswer ? QStyle::SP_DriveNetIcon
                                                            : QStyle::SP_DirIcon);
}

// Return on a folder of the list goes into it, as a double click does; the dialog's own button
// answers only from elsewhere. With the keyboard on it and no row to mark (a folder without
// folders), the list is marked whole.
class FolderList : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        if (currentItem() || !showsFocusMark(this)) return;
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        const qreal inset = focusMarkWidth / 2 + 1;
        outline.addRoundedRect(QRectF(viewport()->rect()).adjusted(inset, inset, -inset, -inset), 4,
                               4);
        paintFocusMark(painter, outline, focusMarkColour(this));
    }
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        viewport()->update();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier && currentItem()) {
            emit itemActivated(currentItem());
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

// Return in the typed path answers with it, and goes no further: the dialog's default button
// would answer a second time. It comes here straight from the completion list too, which no
// other widget would hear of.
class PathField : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier) {
            emit returnPressed();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

FolderDialog::FolderDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("folderDialog"));
    setSizeGripEnabled(true);

    places_ = new FolderList(this);
    places_->setObjectName(QStringLiteral("places"));
    places_->setAccessibleName(QStringLiteral("Places"));
    const std::string user = qEnvironmentVariable("USER").toStdString();
    for (const auto& place : SheetValues::folderPlaces(
             Mounts::current().value_or(std::vector<Mounts::Mount>{}), user, Edition::home())) {
        auto* item = new QListWidgetItem(toQString(place.name), places_);
        item->setData(pathRole, toQString(place.path));
        item->setToolTip(toQString(place.path));
        item->setIcon(QApplication::style()->standardIcon(
            place.path == Edition::home() ? QStyle::SP_DirHomeIcon : QStyle::SP_DriveHDIcon));
    }
    places_->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    connect(places_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->data(pathRole).toString().toStdString());
    });
    connect(places_, &QListWidget::itemClicked, places_, &QListWidget::itemActivated);

    parentFolder_ = new QPushButton(QStringLiteral("Parent Folder"), this);
    parentFolder_->setObjectName(QStringLiteral("parentFolder"));
    parentFolder_->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogToParent));
    connect(parentFolder_, &QPushButton::clicked, this,
            [this] { setFolder(Paths::parent(shown_)); });
    newFolder_ = new QPushButton(QStringLiteral("New Folder\u2026"), this);
    newFolder_->setObjectName(QStringLiteral("newFolder"));
    newFolder_->hide();
    connect(newFolder_, &QPushButton::clicked, this, &FolderDialog::askForNewFolder);
    shownLabel_ = new ElidedLabel(this);
    shownLabel_->setObjectName(QStringLiteral("shownFolder"));

    folders_ = new FolderList(this);
    folders_->setObjectName(QStringLiteral("listView"));
    connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->data(pathRole).toString().toStdString());
    });

    typed_ = new PathField(this);
    typed_->setObjectName(QStringLiteral("fileNameEdit"));
    typed_->setAccessibleName(QStringLiteral("Folder"));
    typed_->setPlaceholderText(QStringLiteral("Type a path, or choose a folder above"));
    auto* typedLabel = new QLabel(QStringLiteral("&Folder:"), this);
    typedLabel->setBuddy(typed_);
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    typed_->setCompleter(completer_);
    connect(typed_, &QLineEdit::textEdited, this, &FolderDialog::offerCompletions);
    connect(typed_, &QLineEdit::returnPressed, this, &FolderDialog::accept);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    accept_ = buttons->addButton(QStringLiteral("Choose"), QDialogButtonBox::AcceptRole);
    accept_->setObjectName(QStringLiteral("accept"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return elsewhere answers too; on a list it goes into a folder, on a button it presses it.
    accept_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FolderDialog::reject);

    auto* bar = new QHBoxLayout;
    bar->addWidget(parentFolder_);
    bar->addWidget(newFolder_);
    bar->addWidget(shownLabel_, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(places_);
    lists->addWidget(folders_, 1);
    auto* typedRow = new QHBoxLayout;
    typedRow->addWidget(typedLabel);
    typedRow->addWidget(typed_, 1);
    // On the skin's backdrop, in the skin of the windows, as the sheets are.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new SkinBackdrop;
    outer->addWidget(backdrop);
    auto* layout = new QVBoxLayout(backdrop);
    layout->addLayout(bar);
    layout->addLayout(lists, 1);
    layout->addLayout(typedRow);
    layout->addWidget(buttons);
    const QWidget* order[] = {places_, parentFolder_, newFolder_, folders_,
                              typed_,  accept_,       cancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

    SkinScene::attach(this);
    for (QListWidget* list : {places_, folders_})
        dressScrollArea(list, skinOf(this));
    ScreenFitter::keep(this, QSize(480, 320));

    // A program started from a terminal or by `make` has a current folder that has nothing to do
    // with what is asked.
    setFolder(Edition::home());
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

void FolderDialog::setAcceptLabel(const QString& label) {
    accept_->setText(label);
}

QString FolderDialog::acceptLabel() const {
    return accept_->text();
}

void FolderDialog::setCreatesFolders(bool creates) {
    newFolder_->setVisible(creates);
}

template <typename Answer>
void FolderDialog::lookAside(std::function<Answer()> look,
                             std::function<void(const Answer&)> then) {
    ++looks_;
    // The look waits on a helper process for a few seconds at most, never on the drive itself:
    // the thread ends on time even when the drive never answers.
    std::thread([look = std::move(look), then = std::move(then), self = QPointer(this)] {
        Answer answer = look();
        QMetaObject::invokeMethod(
            qApp,
            [answer = std::move(answer), then, self] {
                if (!self) return;
                --self->looks_;
                then(answer);
                // Choose pressed meanwhile answers now, unless a note came to be read first.
                if (self && self->looks_ == 0 && std::exchange(self->acceptAsked_, false) &&
                    self->isVisible())
                    self->accept();
            },
            Qt::QueuedConnection);
    }).detach();
}

void FolderDialog::setFolder(const std::string& folder) {
    const std::string wanted = throughLinksOntoQuietDrive(Paths::standardised(folder));
    const int asked = ++folderAsked_;
    if (!DriveProbe::quietHolder(wanted)) {
        showListing(wanted, FolderListing::here(wanted));
        return;
    }
    lookAside<FolderListing::Listing>([wanted] { return FolderListing::subfolders(wanted); },
                                      [this, wanted, asked](const FolderListing::Listing& listing) {
                                          // A folder asked for since wins.
                                          if (asked == folderAsked_) showListing(wanted, listing);
                                      });
}

void FolderDialog::showListing(const std::string& wanted, const FolderListing::Listing& listing) {
    if (listing.state != FolderListing::Listing::State::listed) {
        // The first folder shown has to be one: a home that cannot be read shows empty.
        if (!shown_.empty()) {
            refuse(*SheetValues::folderProblem(
                wanted, listing.state == FolderListing::Listing::State::unanswered
                            ? SheetValues::PathKind::unanswered
                            : SheetValues::PathKind::missing));
            return;
        }
    }
    shown_ = wanted;
    folders_->clear();
    for (const auto& found : listing.folders) {
        auto* item = new QListWidgetItem(folderIcon(found.mayNotAnswer), toQString(found.name));
        item->setData(pathRole, toQString(joined(shown_, found.name)));
        folders_->addItem(item);
    }
    const QString name = toQString(shown_ == "/" ? shown_ : Paths::lastComponent(shown_));
    folders_->setAccessibleName(QStringLiteral("Folders in ") + name);
    shownLabel_->setFullText(toQString(shown_));
    parentFolder_->setEnabled(shown_ != "/");
    // Made where a hang could hold the window: only on a drive that always answers.
    newFolder_->setEnabled(!DriveProbe::quietHolder(shown_));
}

void FolderDialog::offerCompletions(const QString& typed) {
    // The folders of the folder the typed path is in, each written as typed so far.
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return;
    const QString written = typed.left(slash + 1);
    const std::string folder =
        SheetValues::chosenFolder(written.toStdString(), shown_, std::nullopt, Edition::home());
    if (toQString(folder) != completedFolder_) {
        completedFolder_ = toQString(folder);
        QStringList offered;
        // On a drive that may not answer nothing is offered: asking it would take seconds.
        if (!DriveProbe::quietHolder(FolderListing::throughLinks(folder)))
            for (const auto& found : FolderListing::here(folder).folders)
                offered << written + toQString(found.name);
        completions_->setStringList(offered);
    } else {
        QStringList offered = completions_->stringList();
        for (QString& entry : offered)
            entry = written + entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
        completions_->setStringList(offered);
    }
    completer_->setCompletionPrefix(typed);
    if (completer_->completionCount() > 0) completer_->complete();
}

void FolderDialog::askForNewFolder() {
    auto* ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("newFolderName"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(QStringLiteral("New Folder"));
    ask->setLabelText(QStringLiteral("Name of the new folder in ") + toQString(shown_) +
                      QLatin1Char(':'));
    ask->setTextValue(QStringLiteral("New Folder"));
    ask->setOkButtonText(QStringLiteral("Create"));
    connect(ask, &QInputDialog::textValueSelected, this, &FolderDialog::makeFolder);
    ask->open();
}

void FolderDialog::makeFolder(const QString& name) {
    const std::string wanted = name.trimmed().toStdString();
    if (wanted.empty() || wanted == "." || wanted == ".." ||
        wanted.find('/') != std::string::npos) {
        refuse("A folder's name cannot be empty, \".\" or \"..\", nor hold \"/\".");
        return;
    }
    const std::string path = joined(shown_, wanted);
    if (::mkdir(path.c_str(), 0777) != 0) {
        refuse("The folder " + path + " could not be made: " + std::strerror(errno) + ".");
        return;
    }
    setFolder(shown_);
    for (int row = 0; row < folders_->count(); ++row)
        if (folders_->item(row)->data(pathRole).toString() == toQString(path))
            folders_->setCurrentRow(row);
}

void FolderDialog::accept() {
    // What is shown is about to change: answered once it has.
    if (looks_ > 0) {
        acceptAsked_ = true;
        return;
    }
    const std::string folder = throughLinksOntoQuietDrive(SheetValues::chosenFolder(
        typed_->text().toStdString(), shown_, pickedInList(), Edition::home()));
    if (!DriveProbe::quietHolder(folder)) {
        answer(folder, FolderListing::kindHere(folder));
        return;
    }
    lookAside<FolderListing::Kind>([folder] { return FolderListing::kindOf(folder); },
                                   [this, folder](const FolderListing::Kind& kind) {
                                       if (isVisible()) answer(folder, kind);
                                   });
}

void FolderDialog::answer(const std::string& folder, FolderListing::Kind kind) {
    if (auto problem = SheetValues::folderProblem(folder, pathKind(kind))) {
        refuse(*problem);
        return;
    }
    if (refusal_)
        if (auto refused = refusal_()) {
            refuse(*refused);
            return;
        }
    chosen_ = folder;
    QDialog::accept();
}

std::optional<std::string> FolderDialog::pickedInList() const {
    const auto picked = folders_->selectedItems();
    if (picked.isEmpty()) return std::nullopt;
    return picked.front()->data(pathRole).toString().toStdString();
}

void FolderDialog::refuse(const std::string& problem) {
    acceptAsked_ = false;
    auto* note = new QMessageBox(QMessageBox::Warning, windowTitle(), toQString(problem),
                                 QMessageBox::Ok, this);
    note->setObjectName("folderProblem");
    note->setTextFormat(Qt::PlainText); // a path is data, never markup
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(Qt::WindowModal);
    note->open();
}

} // namespace bramwick
