#pragma once
// The sync account dialog ("同步账户", command 40370 of the feed tree's
// menu): the address of the feed server's Google Reader API, the user name
// and the API password, a connection test, and a button that empties the
// boxes to remove the account. Soft keys 108: "确定" (1) and "取消" (2).
//
// OK with every box filled keeps the account: the address and the name go
// to sync.conf (SaveSyncAccount), the password to the desktop's secret store
// (CSecretStore); where no secret service runs the dialog says so, and the
// password is only handed back, for the caller to keep in memory for this
// run. OK with the password box empty keeps the password stored for the
// same server and user. OK with every box empty removes the account: an
// empty sync.conf, and the old account's password out of the secret store.
// An address the sync client does not talk to (plain HTTP off this
// machine) is refused with a message, and the dialog stays.
//
// The secret store and the test run off the interface thread (CDialogWork):
// the store may wait for the desktop to unlock a keyring.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "sync/SyncAccount.h"
#include "ui/CDialogWork.h"
#include "ui/CShellDialog.h"

namespace vantrel {

class CSyncAccountDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_SYNC_SERVER = 1070,    // edit box under "服务器地址"
        IDC_SYNC_USER = 1071,      // edit box under "用户名"
        IDC_SYNC_PASSWORD = 1072,  // edit box under "API密码", its text hidden
        IDC_SYNC_TEST = 1073,      // button "测试连接"
        IDC_SYNC_REMOVE = 1074,    // button "删除账户": empties the boxes
        IDC_SYNC_NOTE = 1075,      // a line above the boxes (why the dialog asks)
    };

    // saved: the account in sync.conf (not Configured: none). password: the
    // password this run keeps in memory for it, shown in its box (empty when
    // the secret store keeps it). note: a line shown above the boxes, empty
    // for none; with a note (a password the server refused) the password
    // box starts empty, takes the focus and must be filled.
    CSyncAccountDialog(const CSyncAccount& saved, const std::string& password,
                       const std::u16string& note = {}, QWidget* owner = nullptr);

    // After a return of 1: the account kept (not Configured when it was
    // removed) and its password; passwordStored is false when the secret
    // store did not take it (the caller keeps it in memory for this run).
    CSyncAccount account;
    std::string password;
    bool passwordStored = false;

    // Button 1073: signs in with what the boxes show and says how it went in
    // a message box (IDS_SYNC_TEST_OK, or the sync's failure text). Returns
    // when the test has ended; a test stopped with "取消" says nothing.
    void TestConnection();
    bool Working() const { return work.Running(); }

protected:
    // While the test or the store runs, OK does nothing and cancel stops the
    // test.
    void OnCommand(int command) override;

private:
    // The boxes' account; the password box's text, or the stored password
    // when the box is empty and the account is the saved one.
    CSyncAccount Shown() const;
    std::string PasswordFor(const CSyncAccount& shown);
    // OK: false when the dialog is to stay open.
    bool Keep();

    CSyncAccount saved;
    std::string memoryPassword;
    bool passwordRequired;
    QLineEdit* serverEdit;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;
    QPushButton* testButton;
    QPushButton* removeButton;
    CDialogWork work;
};

}  // namespace vantrel
