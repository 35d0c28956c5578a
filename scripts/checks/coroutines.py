#!/usr/bin/env python3
"""Coroutine constructs that g++ 12 miscompiles.

    python3 scripts/checks/coroutines.py [ROOT]

Checks every co_await in the C++ files below ROOT (build trees left out) for the two shapes that
g++ 12 compiles wrongly (double destruction, garbage results; see "g++ 12 coroutine rule" in
docs/architecture.md):

  await-in-both-arms    A conditional operator with a co_await in each arm:
                            x = cond ? co_await a() : co_await b();
                        Await in the branches of an if/else instead, one statement each.
  temporary-in-await    An awaited call that builds temporaries in its arguments: a lambda, a
                        braced initialiser (`{}`, `Args{...}`), a call or constructor result
                        (`std::string(x)`, `Make()`, `a.Task()`), or a string literal (it becomes
                        a std::string where the parameter is one):
                            co_await Load(Options(x), [this] { ... });
                        Make the task in its own statement: `auto t = Load(...); co_await t;`.
                        std::move(x) and std::forward<T>(x) build nothing and are fine; so is the
                        awaited object itself (`co_await Make(a, b)`).

A finding that must stay can be kept with a marker comment on its line or on the line above,
giving the reason:  // coroutine-check: allow <why this one is safe>
A marker without a reason, or one that no finding needs, is reported itself.

Exits with 1 and prints "file:line: [rule] message" for each finding.
"""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import source_tree  # noqa: E402

MARKER = re.compile(r"//\s*coroutine-check:\s*allow\b(.*)")
# Callees whose result is a reference to their argument: nothing is built.
REFERENCE_CALLS = {"std::move", "std::forward", "std::as_const", "move", "forward"}
# Operators that look like calls and build nothing.
NOT_CALLS = {"sizeof", "alignof", "noexcept", "decltype"}

PUNCTUATION = sorted(
    "->* <<= >>= ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ## "
    "( ) [ ] { } < > , ; : ? . + - * / % & | ^ ! ~ = #".split(),
    key=len,
    reverse=True,
)
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"(\.?[0-9])([0-9A-Za-z_.']|[eEpP][+-])*")
STRING_PREFIX = re.compile(r"(u8|u|U|L)?R?$")


class Token:
    __slots__ = ("text", "line", "kind")

    def __init__(self, text, line, kind):
        self.text, self.line, self.kind = text, line, kind

    def __repr__(self):
        return f"{self.text}@{self.line}"


def past_block_comment(source, i, line):
    """The index just past the /* comment starting at i, and the line there."""
    end = source.find("*/", i + 2)
    end = len(source) if end < 0 else end + 2
    return end, line + source.count("\n", i, end)


def tokenize(source: str):
    """Tokens of C++ source with their lines: comments and preprocessor lines dropped, string
    and character literals kept as one token each (kind "string" / "char")."""
    tokens = []
    i, line, n = 0, 1, len(source)
    at_line_start = True
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and source.startswith("\n", i + 1):
            i += 2
            line += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and source[i] != "\n":
                if source[i] == "\\" and source.startswith("\n", i + 1):
                    line += 1
                    i += 1
                elif source.startswith("/*", i):
                    i, line = past_block_comment(source, i, line)
                    continue
                i += 1
            continue
        at_line_start = False
        if source.startswith("//", i):
            end = source.find("\n", i)
            i = n if end < 0 else end
            continue
        if source.startswith("/*", i):
            i, line = past_block_comment(source, i, line)
            continue
        if c == '"' or c == "'":
            prefix = tokens[-1].text if tokens and tokens[-1].kind == "name" and tokens[-1].line == line else ""
            glued = prefix and source[i - len(prefix) : i] == prefix and STRING_PREFIX.match(prefix)
            if glued:
                tokens.pop()
            start_line = line
            if c == '"' and glued and prefix.endswith("R"):
                open_paren = source.find("(", i)
                delimiter = ")" + source[i + 1 : open_paren] + '"'
                end = source.find(delimiter, open_paren)
                end = n if end < 0 else end + len(delimiter)
            else:
                end = i + 1
                while end < n and source[end] != c and source[end] != "\n":
                    end += 2 if source[end] == "\\" else 1
                end += 1
            line += source.count("\n", i, end)
            tokens.append(Token(source[i:end], start_line, "string" if c == '"' else "char"))
            i = end
            continue
        match = IDENTIFIER.match(source, i)
        if match:
            tokens.append(Token(match.group(), line, "name"))
            i = match.end()
            continue
        match = NUMBER.match(source, i)
        if match:
            tokens.append(Token(match.group(), line, "number"))
            i = match.end()
            continue
        for p in PUNCTUATION:
            if source.startswith(p, i):
                tokens.append(Token(p, line, "punct"))
                i += len(p)
                break
        else:
            tokens.append(Token(c, line, "punct"))
            i += 1
    return tokens


OPENERS = {"(": ")", "[": "]", "{": "}"}
CLOSERS = set(OPENERS.values())


def matching(tokens, i):
    """Index of the bracket closing the one at i ((, [ or {), or len(tokens)."""
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text
        if t in OPENERS:
            depth += 1
        elif t in CLOSERS:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens)


def template_end(tokens, i, limit):
    """When tokens[i] is a "<" opening template arguments, the index of its ">" (a ">>" closes
    two); otherwise None. Arguments are template arguments when the brackets balance before
    anything that cannot be in them and the ">" is followed by (, {, ::, or the end of a name."""
    depth, j = 0, i
    while j < limit:
        t = tokens[j].text
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
        elif t == ">>":
            depth -= 2
        elif t in OPENERS:
            j = matching(tokens, j)
        elif t in (";", "{", "}", "&&", "||", "?") or t in CLOSERS:
            return None
        if depth <= 0:
            after = tokens[j + 1].text if j + 1 < limit else ""
            return j if depth == 0 and after in ("(", "{", "::", ",", ")", ">", ";", "") else None
        j += 1
    return None


def split_arguments(tokens, start, end):
    """(first, last) index ranges of the comma-separated arguments in tokens[start:end]."""
    arguments, first, j = [], start, start
    while j < end:
        t = tokens[j].text
        if t in OPENERS:
            j = matching(tokens, j)
        elif t == "<" and j > start and tokens[j - 1].kind == "name":
            close = template_end(tokens, j, end)
            if close is not None:
                j = close
        elif t == ",":
            arguments.append((first, j))
            first = j + 1
        j += 1
    if first < end:
        arguments.append((first, end))
    return arguments


def postfix_chain(tokens, i, limit):
    """Parses the postfix expression starting at i (a name, literal, this or parenthesised
    expression followed by calls, subscripts, braces, member accesses). Returns (end, groups,
    callee) where groups are the (open, close) indexes of its call and brace groups in order and
    callee the qualified name before the first group; end is just past the expression. None when
    no postfix expression starts at i."""
    groups, callee, j = [], "", i
    if j >= limit:
        return None
    first = tokens[j]
    if first.text == "::":
        j += 1
    if j < limit and tokens[j].kind == "name":
        name = []
        while j < limit and tokens[j].kind == "name":
            name.append(tokens[j].text)
            j += 1
            if j < limit and tokens[j].text == "<":
                close = template_end(tokens, j, limit)
                if close is not None:
                    j = close + 1
            if j + 1 < limit and tokens[j].text == "::" and tokens[j + 1].kind == "name":
                name.append("::")
                j += 1
            else:
                break
        callee = "".join(name)
    elif j < limit and tokens[j].kind in ("string", "number", "char"):
        while j < limit and tokens[j].kind == "string":
            j += 1
        if tokens[j - 1].kind != "string":
            j += 1
    elif j < limit and tokens[j].text == "(":
        j = matching(tokens, j) + 1
    else:
        return None
    while j < limit:
        t = tokens[j].text
        if t in ("(", "{"):
            close = matching(tokens, j)
            groups.append((j, close))
            j = close + 1
        elif t == "[":
            j = matching(tokens, j) + 1
        elif t in (".", "->") and j + 1 < limit and tokens[j + 1].kind == "name":
            j += 2
            if j < limit and tokens[j].text == "<":
                close = template_end(tokens, j, limit)
                if close is not None:
                    j = close + 1
        elif t in ("++", "--"):
            j += 1
        else:
            break
    return j, groups, callee


def temporary_kind(tokens, first, last):
    """What temporary the argument tokens[first:last] builds, or None."""
    if first >= last:
        return None
    head = tokens[first]
    if head.text == "[":
        return "a lambda"
    if head.text == "{":
        return "a braced initialiser"
    if all(t.kind == "string" for t in tokens[first:last]):
        return "a string literal"
    parsed = postfix_chain(tokens, first, last)
    if parsed is None:
        return None
    end, groups, callee = parsed
    if end != last or not groups:
        return None  # not one postfix expression (an operator joins several), or no call in it
    if (callee in REFERENCE_CALLS and len(groups) == 1) or callee in NOT_CALLS:
        return None
    if tokens[groups[-1][0]].text == "{":
        return f"a braced initialiser ({spelled(tokens, first, groups[-1][0])}{{...}})"
    return f"a call result ({spelled(tokens, first, groups[-1][0])}(...))"


def spelled(tokens, first, last):
    """The tokens as source text (a space only between two words)."""
    text = ""
    for j in range(first, last):
        if text and tokens[j].kind != "punct" and tokens[j - 1].kind != "punct":
            text += " "
        text += tokens[j].text
    return text


def lambda_end(tokens, j):
    """When tokens[j] is the "[" of a lambda, the index of the "}" ending its body; else None.
    A "[" after a name or a closing bracket is a subscript."""
    if tokens[j].text != "[" or (j > 0 and (tokens[j - 1].kind != "punct" or tokens[j - 1].text in (")", "]"))):
        return None
    k = matching(tokens, j) + 1
    while k < len(tokens) and tokens[k].text not in ("{", ";"):
        k = matching(tokens, k) + 1 if tokens[k].text in ("(", "[") else k + 1
    return matching(tokens, k) if k < len(tokens) and tokens[k].text == "{" else None


def operand_of(tokens, i):
    """(start, end) of the operand of the co_await at i: unary operators, then one postfix
    expression."""
    j = i + 1
    while j < len(tokens) and tokens[j].text in ("*", "&", "!", "-", "+", "~", "++", "--", "co_await"):
        j += 1
    parsed = postfix_chain(tokens, j, len(tokens))
    return (j, parsed[0] if parsed else j), (parsed[1] if parsed else [])


def temporaries_in_await(tokens, i):
    """The temporaries built in the arguments of the calls that the co_await at i awaits."""
    (start, end), groups = operand_of(tokens, i)
    if start < end and tokens[start].text == "(" and not groups:
        # A parenthesised operand: the calls at its top.
        inner = postfix_chain(tokens, start + 1, matching(tokens, start))
        groups = inner[1] if inner else []
    built = []
    for open_, close in groups:
        for first, last in split_arguments(tokens, open_ + 1, close):
            kind = temporary_kind(tokens, first, last)
            if kind:
                built.append(kind)
    return built


def conditional_arms(tokens, q):
    """(second, third) token ranges of the conditional operator whose "?" is at q."""
    depth, nested, j = 0, 0, q + 1
    colon = None
    while j < len(tokens):
        t = tokens[j].text
        if t in OPENERS:
            j = matching(tokens, j)
        elif t in CLOSERS or t == ";":
            return None
        elif t == "?":
            nested += 1
        elif t == ":":
            if nested == 0:
                colon = j
                break
            nested -= 1
        j += 1
    if colon is None:
        return None
    j, nested = colon + 1, 0
    while j < len(tokens):
        t = tokens[j].text
        if t in OPENERS:
            j = matching(tokens, j)
        elif t in CLOSERS or t in (";", ","):
            break
        elif t == "?":
            nested += 1
        elif t == ":":
            if nested == 0:
                break
            nested -= 1
        j += 1
    return (q + 1, colon), (colon + 1, j)


def awaits_in(tokens, first, last):
    """Whether tokens[first:last] has a co_await outside lambda bodies (their awaits belong to
    the lambda)."""
    j = first
    while j < last:
        end = lambda_end(tokens, j)
        if end is not None:
            j = end
        elif tokens[j].text == "co_await":
            return True
        j += 1
    return False


def check_source(path: str, source: str):
    tokens = tokenize(source)
    findings = []
    for i, token in enumerate(tokens):
        if token.text == "co_await" and not (i > 0 and tokens[i - 1].text == "operator"):
            built = list(dict.fromkeys(temporaries_in_await(tokens, i)))
            if built:
                findings.append(source_tree.Finding(
                    path, token.line, "temporary-in-await",
                    f"the awaited call builds {', '.join(built)} in its arguments; "
                    "make the task in its own statement (auto t = F(...); co_await t;)"))
        elif token.text == "?":
            arms = conditional_arms(tokens, i)
            if arms and all(awaits_in(tokens, a, b) for a, b in arms):
                findings.append(source_tree.Finding(
                    path, token.line, "await-in-both-arms",
                    "a conditional with a co_await in each arm; await in the branches of an if/else"))
    return apply_markers(path, source, findings)


def apply_markers(path, source, findings):
    """Drops the findings a marker comment allows; reports markers without a reason or without
    a finding to allow."""
    markers = {}
    for number, text in enumerate(source.splitlines(), 1):
        match = MARKER.search(text)
        if match:
            markers[number] = match.group(1).strip(" -:—")
    used, kept = set(), []
    for finding in findings:
        marker_line = next((m for m in (finding.line, finding.line - 1) if m in markers), None)
        if marker_line is not None and markers[marker_line]:
            used.add(marker_line)
        else:
            kept.append(finding)
    for number, reason in markers.items():
        if not reason:
            kept.append(source_tree.Finding(path, number, "marker", "a coroutine-check marker needs its reason"))
        elif number not in used:
            kept.append(source_tree.Finding(path, number, "marker", "a coroutine-check marker that allows nothing"))
    return kept


def check_tree(root: Path):
    findings = []
    for path in source_tree.source_files(root, (".cpp", ".h", ".hpp")):
        source = source_tree.read_text(root / path)
        if "co_await" in source or "coroutine-check" in source:
            findings.extend(check_source(path, source))
    return findings


def main(argv):
    root = source_tree.root_argument(argv, Path(__file__).resolve().parents[2])
    return source_tree.report(check_tree(root), "coroutines", "See the rules at the top of scripts/checks/coroutines.py.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
