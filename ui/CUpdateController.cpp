#include "ui/CUpdateController.h"

// Updating comes with the update worker; until then the commands do nothing.
namespace vantrel {

CUpdateController::CUpdateController(CCatalogue&, CSettings&, CNotifyWindow&, std::function<bool()>,
                                     QObject* parent)
    : QObject(parent) {}
CUpdateController::~CUpdateController() = default;
int CUpdateController::State() const {
    return 0;
}
int CUpdateController::CountFeeds(const CCatalogueNode*) const {
    return 0;
}
void CUpdateController::OnUpdateAll() {}
void CUpdateController::OnUpdate() {}
void CUpdateController::StopUpdate() {}

}  // namespace vantrel
