/*
 * Lets the user edit, test, replace or remove the sync account, and hands the result back in
 * public members. The boxes are read through Shown and PasswordFor, which both the test and OK
 * use, so the test signs in with the password that OK would keep. Secret store calls and the login
 * go through the one work object; while it runs, OnCommand accepts nothing but cancel. Keep first
 * checks, then writes sync.conf, then updates the secret store, and sets the result members last.
 */
#include "ui/CSyncAccountDialog.h"

#include <QPointer>

#include "base/Strings.h"
#include "platform/CSecretStore.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "sync/FeedSync.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

namespace {

constexpr int kEditMargin = 4;

// A box's text as one line without the white space around it: sync.conf
// keeps one value a line.
std::string BoxText(const QLineEdit* edit) {
    // Trimmed after LimitedText, so that white space at the end of a shortened text goes too.
    return QString::fromStdU16String(LimitedText(edit->text())).trimmed().toStdString();
}

}  // namespace

// A note drops the password passed in, so that it is neither shown nor used again by PasswordFor;
// passwordRequired rules out the stored one as well. The focus goes to the password box only when
// there is a note and a configured account, else to the server box.
CSyncAccountDialog::CSyncAccountDialog(const CSyncAccount& saved, const std::string& password,
                                       const std::u16string& note, QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner),
      saved(saved),
      memoryPassword(note.empty() ? password : std::string()),
      passwordRequired(!note.empty()),
      work(this) {
    setWindowTitle(LoadQString(IDS_SYNC_ACCOUNT));
    QWidget* content = Content();
    // With a note everything moves down by its height.
    int y = 4;
    if (!note.empty()) {
        auto* noteLabel = new QLabel(ToQString(note), content);
        noteLabel->setWordWrap(true);
        PlaceControl(noteLabel, IDC_SYNC_NOTE, 7, y, 100, 20);
        RegisterRightEdge(noteLabel, kEditMargin);
        y += 22;
    }
    // Each box takes 29 units: a label of 10, the edit at 11 with height 14, and a gap of 4.
    // Without a note the boxes start at 4, 33 and 62, y ends at 91 and the buttons stand at 93; a
    // note adds 22 to each.
    auto addBox = [&](int labelId, int id, const std::string& text) {
        PlaceControl(new QLabel(LoadQString(labelId), content), 0, 7, y, 100, 10);
        auto* edit = new QLineEdit(QString::fromStdString(text), content);
        PlaceControl(edit, id, 7, y + 11, 100, 14);
        RegisterRightEdge(edit, kEditMargin);
        y += 29;
        return edit;
    };
    serverEdit = addBox(IDS_SYNC_SERVER, IDC_SYNC_SERVER, saved.server);
    serverEdit->setPlaceholderText(QStringLiteral("https://"));
    userEdit = addBox(IDS_SYNC_USER, IDC_SYNC_USER, saved.user);
    passwordEdit = addBox(IDS_SYNC_PASSWORD, IDC_SYNC_PASSWORD, memoryPassword);
    passwordEdit->setEchoMode(QLineEdit::Password);

    // Two buttons side by side, narrow enough for a 240-pixel screen.
    testButton = new QPushButton(LoadQString(IDS_SYNC_TEST), content);
    // Otherwise Enter in one of the boxes could press this button.
    testButton->setAutoDefault(false);
    PlaceControl(testButton, IDC_SYNC_TEST, 7, y + 2, 48, 16);
    connect(testButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_SYNC_TEST); });
    removeButton = new QPushButton(LoadQString(IDS_SYNC_REMOVE), content);
    removeButton->setAutoDefault(false);
    PlaceControl(removeButton, IDC_SYNC_REMOVE, 59, y + 2, 48, 16);
    connect(removeButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_SYNC_REMOVE); });

    (note.empty() || !saved.Configured() ? serverEdit : passwordEdit)->setFocus();
}

CSyncAccount CSyncAccountDialog::Shown() const {
    return CSyncAccount{BoxText(serverEdit), BoxText(userEdit)};
}

// Tries the typed text, then the password in memory, then the secret store. The last two count
// only for the saved server and user, so a password kept for one server is not used for another.
// Typed text is not trimmed, as spaces may belong to a password.
std::string CSyncAccountDialog::PasswordFor(const CSyncAccount& shown) {
    std::string typed = passwordEdit->text().toStdString();
    if (!typed.empty() || passwordRequired || shown.server != saved.server ||
        shown.user != saved.user) {
        return typed;
    }
    if (!memoryPassword.empty()) {
        return memoryPassword;
    }
    CSecretReply stored;
    work.Run([&](const std::atomic<bool>&) {
        stored = CSecretStore().Lookup(shown.server, shown.user);
    });
    // Every failure of the lookup comes back as an empty string, which Keep treats as a password
    // still to be typed.
    return stored.status == SecretStatus::Ok ? stored.secret : std::string();
}

void CSyncAccountDialog::OnCommand(int command) {
    // Tested before the switch, so no second piece of work starts while one runs. Cancel here only
    // stops the work; closing the dialog takes another cancel afterwards.
    if (Working()) {
        if (command == CMD_CANCEL) {
            work.Stop();
        }
        return;
    }
    switch (command) {
        case IDC_SYNC_TEST:
            TestConnection();
            return;
        case IDC_SYNC_REMOVE:
            // Nothing is removed yet: the account goes when OK finds all boxes empty, and cancel
            // still keeps it.
            for (QLineEdit* edit : {serverEdit, userEdit, passwordEdit}) {
                edit->clear();
            }
            serverEdit->setFocus();
            return;
        case CMD_OK:
            if (!Keep()) {
                return;
            }
            break;
        default:
            break;
    }
    CShellDialog::OnCommand(command);
}

bool CSyncAccountDialog::Keep() {
    const CSyncAccount shown = Shown();
    const bool removing =
        shown.server.empty() && shown.user.empty() && passwordEdit->text().isEmpty();
    if (!removing && !shown.Configured()) {
        return false;
    }
    if (!removing && CheckServerAddress(shown.server).safety == AddressSafety::Refused) {
        ShowMessage(this, IDS_SYNC_ADDRESS_REFUSED, IDS_WARNING);
        return false;
    }
    // Fetched before anything is written, so a missing password leaves sync.conf as it was.
    std::string kept = removing ? std::string() : PasswordFor(shown);
    if (!removing && kept.empty()) {
        passwordEdit->setFocus();
        return false;
    }
    // A failure here returns before the secret store is touched, so the old password stays with
    // the old account.
    if (!SaveSyncAccount(shown)) {
        ShowMessage(this, IDS_SAVE_FAILED, IDS_WARNING);
        return false;
    }
    // Secrets are filed by server and user, so a changed pair would leave the old entry behind.
    // Going from user a to user b on one server clears a's entry and stores b's.
    const bool replaced =
        saved.Configured() && (shown.server != saved.server || shown.user != saved.user);
    CSecretReply stored;
    QPointer<CSyncAccountDialog> alive(this);
    work.Run([&](const std::atomic<bool>&) {
        CSecretStore secrets;
        if (removing || replaced) {
            secrets.Clear(saved.server, saved.user);
        }
        if (!removing) {
            stored = secrets.Store(shown.server, shown.user, kept, SyncSecretLabel(shown));
        }
    });
    // The dialog may have been destroyed while Run waited; its members must not be touched then.
    if (!alive) {
        return false;
    }
    account = shown;
    password = kept;
    // A removal counts as stored, since there is no password for the caller to hold. A failed
    // store still returns true: the account is kept and the password handed back.
    passwordStored = removing || stored.status == SecretStatus::Ok;
    if (!passwordStored) {
        ShowMessage(this, IDS_SYNC_NO_SECRET_STORE, IDS_WARNING);
    }
    return true;
}

void CSyncAccountDialog::TestConnection() {
    // OnCommand has checked this already, but the method is public and can be called directly.
    if (Working()) {
        return;
    }
    const CSyncAccount shown = Shown();
    if (!shown.Configured()) {
        return;
    }
    const std::string secret = PasswordFor(shown);
    if (CheckServerAddress(shown.server).safety == AddressSafety::Refused) {
        ShowMessage(this, IDS_SYNC_ADDRESS_REFUSED, IDS_WARNING);
        return;
    }
    ReaderStatus status = ReaderStatus::Ok;
    QPointer<CSyncAccountDialog> alive(this);
    const bool finished = work.Run([&](const std::atomic<bool>& stop) {
        CReaderClient::COptions options;
        // Gives the client the flag Run passes in, so that a cancel can end a login under way.
        options.stop = &stop;
        CReaderClient client(shown.server, options);
        status = client.Login(shown.user, secret).status;
    });
    if (!alive || !finished) {
        return;
    }
    const int text =
        status == ReaderStatus::Ok ? IDS_SYNC_TEST_OK : SyncStatusStringId(SyncStatusOf(status));
    ShowMessage(this, text, IDS_WARNING);
}

}  // namespace vantrel
