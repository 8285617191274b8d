#include "exact/describe.h"

#include "exact/forms.h"
#include "exact/options.h"
#include "suite/describe.h"

namespace exact {

std::string describe() {
  const Options defaults;
  std::string forms;
  for (const FormRow& row : form_rows()) forms += (forms.empty() ? "" : ", ") + suite::json_string(row.program);
  std::string s = "{\n";
  s += "  \"name\": \"exactfit\",\n";
  s += "  \"version\": " + suite::json_string(SUITE_VERSION) + ",\n";
  s += "  \"summary\": \"the proven minimum of a program's cost form over all real weight vectors\",\n";
  s += "  \"family\": \"Exact optimum\",\n";
  s += "  \"usage\": \"exactfit --form PROGRAM [--code FILE] [--matrix FILE] [--coding BITS] [--report] "
       "[--gap FILE] [--list FILE] [-C DIR]\",\n";
  s += "  \"dialogue\": [],\n";
  s += "  \"options\": [\"form\", \"code\", \"matrix\", \"coding\", \"report\", \"gap\", \"list\"],\n";
  s += "  \"settings\": [{\"name\": \"code\", \"value\": " + suite::json_string(defaults.code) +
       ", \"meaning\": \"the genetic code table\", \"option\": \"code\"}],\n";
  s += "  \"reads\": [" + suite::json_string(defaults.code) + ", \"the form's matrix file\"],\n";
  s += "  \"writes\": [\"the form's report files (with --report)\"],\n";
  s += "  \"pauses\": false,\n";
  s += "  \"results\": null,\n";
  s += "  \"example\": \"--form annealfit6a\",\n";
  s += "  \"forms\": [" + forms + "],\n";
  s += "  \"cost\": null\n";
  return s + "}\n";
}

}  // namespace exact
