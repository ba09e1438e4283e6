/*
 * Wires the LDAP source into the program. Every opener and hook that AddLdapSource installs shares
 * one AdoFormHolder, so the opening's statements, the runs and the closing all work on the same
 * lazily created form and connection.
 */
#include "harvelo/sources/ldap/ldap_source.h"

#include <memory>

#include "harvelo/engine/job.h"
#include "harvelo/opening/opening.h"
#include "harvelo/run/job_run.h"
#include "harvelo/sources/ldap/ado_form.h"
#include "harvelo/sources/ldap/sync_ldap.h"
#include "harvelo/sources/ldap/tab_template.h"

namespace harvelo::ldapsource {
namespace {

// The one connection form of the process.
struct AdoFormHolder {
  std::unique_ptr<TAdoForm> AdoForm;

  // Creates the form at the first call; later calls return that form whatever job they pass.
  TAdoForm& Ensure(engine::Job& job) {
    if (!AdoForm) AdoForm = std::make_unique<TAdoForm>(job);
    return *AdoForm;
  }
  void CloseAll() {
    if (AdoForm) AdoForm->CloseAll();
  }
};

}  // namespace

void AddLdapSource(engine::JobPhases& phases, opening::SourceOpeners& openers, run::RunHooks& hooks) {
  // Shared ownership keeps the holder, and with it the form, alive as long as any installed lambda
  // is.
  auto holder = std::make_shared<AdoFormHolder>();
  auto create = [holder](engine::Job& job) {
    holder->Ensure(job);
    return true;
  };
  phases.createLdapConnectionForm = create;
  openers.createLdapConnectionForm = create;
  openers.openLdapQuery = [holder](engine::Job& job, const opening::LdapLogin& login) {
    TAdoForm& form = holder->Ensure(job);
    // The login is set again before every query.
    form.ADOConnection1.setLogin(login.user, login.password);
    form.OpenLdapQuery();
  };
  openers.openTemplateQuery = [holder](engine::Job& job, const opening::LdapLogin& login) {
    TAdoForm& form = holder->Ensure(job);
    form.ADOConnection1.setLogin(login.user, login.password);
    OpenTemplateQuery(job, form);
  };
  openers.closeLdapObjects = [holder](engine::Job&) { holder->CloseAll(); };
  hooks.ldapSourceHasData = [holder](engine::Job&) {
    TAdoForm* form = holder->AdoForm.get();
    // Only an open result with no entries reports no data; without a form or an open result the
    // check passes.
    return form == nullptr || !form->DatasetOpen() || form->AdoDataset1()->recordCount() >= 1;
  };
  hooks.syncLdap = [holder](engine::Job& job) { return SyncLdap(job, holder->Ensure(job)); };
  hooks.buildTabTemplate = [holder](engine::Job& job) { return BuildTabTemplate(job, holder->Ensure(job)); };
  // Closing leaves the form in place for later openings.
  hooks.closeLdapConnection = [holder](engine::Job&) { holder->CloseAll(); };
}

}  // namespace harvelo::ldapsource
