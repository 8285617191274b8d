/*
 * Renders a program's row as a man(7) page. The page holds a header and NAME from the name and
 * summary, then SYNOPSIS and DESCRIPTION, DIALOGUE and SETTINGS only when the row has them, then
 * OPTIONS, FILES, EXIT STATUS and EXAMPLE, with each list entry as a .TP item. Text taken from the
 * row passes through roff before it sits beside the fixed roff requests, so it cannot start a
 * request of its own. man_page_of_help wraps any help text in the same header as a no-fill block.
 */
#include "suite/manpage.h"

#include <initializer_list>
#include <vector>

#include "suite/cli.h"

namespace suite {

std::string roff(std::string_view text) {
  std::string out;
  // line_start is true at the start and after each newline. A dot or apostrophe there would begin
  // a roff request, so \& goes before it: ".x\n'y" becomes "\&.x\n\&'y".
  bool line_start = true;
  for (const char ch : text) {
    if (line_start && (ch == '.' || ch == '\'')) out += "\\&";
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else {
      out += ch;
    }
    line_start = ch == '\n';
  }
  return out;
}

namespace {

// The texts one after the other.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

std::string header(std::string_view name, std::string_view summary) {
  // The date field is left empty. SUITE_VERSION is pasted by adjacent-literal concatenation, so it
  // must expand to a string literal.
  return cat({".TH ", roff(name), " 1 \"\" \"" SUITE_VERSION "\" \"genetic code bit-fit suite\"\n", ".SH NAME\n",
              roff(name), " \\- ", roff(summary), "\n"});
}

std::string item(std::string_view tag, std::string_view text) {
  return cat({".TP\n", roff(tag), "\n", roff(text), "\n"});
}

std::string joined(const std::vector<std::string_view>& files) {
  std::string s;
  for (std::string_view f : files) {
    if (!s.empty()) s.append(", ");
    s.append(f);
  }
  // An empty list shows as "none" rather than an empty item body.
  return s.empty() ? std::string("none") : s;
}

}  // namespace

std::string man_page(const Program& program) {
  std::string s = header(program.name, program.summary);
  // The fixed second synopsis line does not pass through roff, so its hyphens are written already
  // escaped.
  s += cat({".SH SYNOPSIS\n.nf\n", roff(usage_line(program)), "\n", roff(program.name),
            " \\-\\-help | \\-\\-version | \\-\\-describe\n.fi\n"});
  s += cat({".SH DESCRIPTION\n", roff(program.name), ": ", roff(program.summary), ".\n"});
  s += ".PP\nWith no arguments the program asks its dialogue on the console. Each option answers its "
       "prompt as the same text typed there would; a prompt whose option is not given is asked on the "
       "console. A run with options whose console input ends at a prompt no option answered names "
       "the prompt and its option (status 2).\n";
  if (!program.dialogue.empty()) {
    s += ".SH DIALOGUE\nThe prompts in the order the program asks them.\n";
    for (const Prompt& p : program.dialogue) {
      const std::string tag =
          p.kind == AnswerKind::None ? std::string("(no answer)") : cat({"--", p.option, " ", kind_label(p)});
      s += item(tag, cat({"\"", dialogue::shown_text(p), "\": ", p.meaning}));
    }
  }
  if (!program.settings.empty()) {
    s += ".SH SETTINGS\nThe values the program uses without asking, from its preset.\n";
    for (const Setting& d : program.settings) {
      const std::string tag = d.option.empty() ? std::string(d.name) : cat({d.name, " (--", d.option, ")"});
      s += item(tag, cat({d.meaning, " [", d.value, "]"}));
    }
  }
  s += ".SH OPTIONS\n";
  if (program.extra == Extra::Seed) s += item("--seed N", "replicate N: the generator starts from -N");
  if (program.extra == Extra::SeedText) s += item("--keys TEXT", "the seeding text in place of the program's own");
  if (program.pauses) s += item("--go", "answer every pause with go, as if typed");
  s += item("-C DIR, --dir DIR", "run in the working directory DIR");
  s += item("--help", "show the help text");
  s += item("--version", "show the suite's version");
  s += item("--describe", "print the program's row of the program table as JSON");
  s += ".SH FILES\n";
  s += item("Read", joined(program.reads));
  s += item("Written", joined(program.writes));
  s += ".SH EXIT STATUS\n0 at the end of the run, or after an answer other than go at a pause; 1 after an "
       "interrupt or a termination request, or at a pause with no terminal; 2 after a wrong command line, "
       "a rejected input or a failing record operation.\n";
  s += cat({".SH EXAMPLE\n.nf\n", roff(program.name), " ", roff(program.example), "\n.fi\n"});
  return s;
}

std::string man_page_of_help(std::string_view name, std::string_view summary, std::string_view help) {
  // help is kept as typed inside .nf/.fi. A newline is added only when help lacks a final one, so
  // .fi always starts its own line.
  return cat({header(name, summary), ".SH DESCRIPTION\n.nf\n", roff(help), help.ends_with('\n') ? "" : "\n",
              ".fi\n"});
}

}  // namespace suite
