#pragma once
// The Wendrix tab template of an LDAP source: one directory pass per tab, every entry with a value in the
// first name field a device of that tab, and the devices with the tab captions written as an INI text into one
// row (ini_name = the template's name) of the template table [WendrixTemplate] dest_TableName.
//
// When a pass fails or the run is aborted, the template row keeps its old text: a template from an incomplete
// read would drop devices ("err" lines say why, and the run ends with errors).
#include <string>
#include <vector>

namespace harvelo::engine {
class Job;
}

namespace harvelo::ldapsource {

class TAdoForm;
struct TemplateDevice;

// The opening's statement in template mode; a failure is logged (message "err", statement "inf").
void OpenTemplateQuery(engine::Job& job, TAdoForm& form);

// The template run. Logs "total <devices>" and, on every way out, "LDAP WX Template <name> ready". Returns
// whether it ended without errors: false when the template row was left unchanged after an incomplete read
// or could not be written.
bool BuildTabTemplate(engine::Job& job, TAdoForm& form);

// One tab pass of the run: its number in the statement and the tab its devices get.
struct TemplatePass {
  int pass = 0;
  int tab = 1;
  bool rest = false;
};

// The passes for tab_count c and all_rest_tab r: c = 0 one pass (tab 1); c > 0 passes 1..c and, when
// 1 <= r <= c, a rest pass with tab r; c < 0 none.
std::vector<TemplatePass> TemplatePasses(int tabCount, int allRestTab);

}  // namespace harvelo::ldapsource
