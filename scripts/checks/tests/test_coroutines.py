"""scripts/checks/coroutines.py on snippets: the shapes g++ 12 miscompiles are reported (among
them the ones fixed in this tree's history), the safe forms and look-alikes are not."""

import io
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import coroutines  # noqa: E402

BOTH_ARMS = "await-in-both-arms"
TEMPORARY = "temporary-in-await"

# (what, coroutine body, the rule reported or None, words of the message). The body is put in a
# coroutine; the finding is expected on the line marked with "@" (the "@" is removed).
CASES = [
    # An await in each arm of a conditional.
    ("conditional", "const bool c = p ? co_await A() : co_await B();@", BOTH_ARMS, ""),
    ("conditional over lines", "r = tier.unsupported\n    ? co_await x->Unsupported()@\n    : co_await x->Barely();",
     BOTH_ARMS, ""),
    ("conditional as an argument", "Use(1, p ? co_await A() : co_await B());@", BOTH_ARMS, ""),
    ("nested conditional", "r = p ? co_await A() : q ? 1 : co_await B();@", BOTH_ARMS, ""),
    ("braced arms", "r = p ? R{co_await A()} : R{co_await B()};@", BOTH_ARMS, ""),
    ("one arm awaits", "r = p ? co_await A() : 0;", None, ""),
    ("an arm's await in a lambda", "r = p ? Run([&]() -> Task<int> { co_return co_await A(); }) : co_await B();",
     None, ""),
    ("if/else", "if (p)\n    r = co_await A();\nelse\n    r = co_await B();", None, ""),
    ("awaited conditional of tasks", "r = co_await (p ? A() : B());", None, ""),
    # Temporaries built in the arguments of the awaited call.
    ("lambda", "co_await Engine::Tasks::WaitUntil([this] { return !_busy; }, ct);@", TEMPORARY, "a lambda"),
    ("lambda over lines", "co_await HandleLoadFailException(failure, [this, alive] {@\n    if (*alive)\n"
     "        Exit();\n});", TEMPORARY, "a lambda"),
    ("constructed argument", "co_await Foo(std::string(x));@", TEMPORARY, "a call result (std::string(...))"),
    ("braced record", "co_await Make(Args{1, 2});@", TEMPORARY, "a braced initialiser (Args{...})"),
    ("empty braces", "value = co_await manager->Get({});@", TEMPORARY, "a braced initialiser"),
    ("call result", "co_await AwaitOperation(Engine::SceneManager::LoadSceneAsync(name, mode));@", TEMPORARY,
     "a call result (Engine::SceneManager::LoadSceneAsync(...))"),
    ("member call result", "(void)co_await Engine::WhenAny(task, signal.Task());@", TEMPORARY,
     "a call result (signal.Task(...))"),
    ("string literal", "co_await _exitBegin.InvokeAll(\"ExperienceExitBeginEvent\", arguments);@", TEMPORARY,
     "a string literal"),
    ("template call with a comma", "co_return co_await F(Make<int, 2>(x), y);@", TEMPORARY,
     "a call result (Make<int,2>(...))"),
    ("in a chain of calls", "co_await service->SetTimeout(60).Retrieve(Token());@", TEMPORARY, "Token(...)"),
    ("parenthesised operand", "co_await (F(G()));@", TEMPORARY, "G(...)"),
    ("awaited in an initialiser", "auto loaded = co_await Load(Options(&args), ct);@", TEMPORARY, "Options(...)"),
    ("the safe form", "auto t = Foo(std::string(x), [this] { return 1; });\nco_await t;", None, ""),
    ("moved and forwarded", "co_await F(std::move(a), std::forward<T>(b), ct);", None, ""),
    ("operators", "co_await F(x + G(), *p, !q(), n > 0 ? a : b, -Size());", None, ""),
    ("the awaited object", "co_await detail::TimedAwaitable(WaitClock::Frames, Now() + frames, token);", None, ""),
    ("an argument awaited", "target.TrySetResult(co_await task);", None, ""),
    ("comparison", "if (co_await A() < limit && b > 2) {}", None, ""),
    ("numbers", "co_await Delay(10'000, token);\nco_await F(sizeof(T), 0x1'0, 'c');", None, ""),
    ("comments and strings", "// co_await F([] {});\n/* co_await F({}) */\nLog(\"co_await F(G())\");\n"
     "Log(R\"x(co_await F(\"a\"))x\");", None, ""),
    ("preprocessor lines", "#define AWAIT(x) \\\n    co_await F([] { return x; })\n#if 0 /* a\n b */\n#endif\n"
     "co_await G({});@", TEMPORARY, "a braced initialiser"),
]

PRELUDE = "Task<int> Body()\n{\n"


def check(body: str):
    source = PRELUDE + body.replace("@", "") + "\n}\n"
    expected_line = next((n for n, line in enumerate((PRELUDE + body).splitlines(), 1) if "@" in line), None)
    return coroutines.check_source("a.cpp", source), expected_line


class CoroutinesTest(unittest.TestCase):
    def test_cases(self):
        for what, body, rule, words in CASES:
            with self.subTest(what):
                findings, line = check(body)
                if rule is None:
                    self.assertEqual([str(f) for f in findings], [])
                else:
                    self.assertEqual([(f.line, f.rule) for f in findings], [(line, rule)], [str(f) for f in findings])
                    self.assertIn(words, findings[0].message)

    def test_operator_co_await_is_no_await(self):
        source = "struct T {\n    Awaiter operator co_await() const noexcept { return Awaiter{Make()}; }\n};\n"
        self.assertEqual(coroutines.check_source("t.h", source), [])

    def test_markers(self):
        allowed = ("co_await F([] { return 1; });  // coroutine-check: allow the lambda has no captures\n"
                   "// coroutine-check: allow the literal is a const char*\n"
                   "co_await G(\"name\");\n")
        self.assertEqual(check(allowed)[0], [])
        # A marker needs its reason; the finding it meant to allow stays.
        findings, _ = check("co_await F([] { return 1; });  // coroutine-check: allow\n")
        self.assertEqual(sorted(f.rule for f in findings), ["marker", TEMPORARY])
        # A marker with nothing to allow is stale.
        findings, _ = check("// coroutine-check: allow it was once needed\nco_await t;\n")
        self.assertEqual([(f.line, f.rule) for f in findings], [(3, "marker")])

    def test_the_tree_walk_and_the_command_line(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for path, text in {
                "engine/core/Task.h": "Task<void> W() { co_await Wait([] { return true; }); }\n",
                "host/Ok.cpp": "Task<void> W() { auto t = Wait([] { return true; }); co_await t; }\n",
                "build/dev/Generated.cpp": "Task<void> W() { co_await Wait([] { return true; }); }\n",
                "docs/notes.md": "co_await Wait([] { return true; });\n",
            }.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text)
            out = io.StringIO()
            with redirect_stdout(out), redirect_stderr(io.StringIO()):
                self.assertEqual(coroutines.main(["coroutines.py", str(root)]), 1)
            self.assertEqual([line.split(" [")[0] for line in out.getvalue().splitlines()], ["engine/core/Task.h:1:"])
            (root / "engine/core/Task.h").unlink()
            with redirect_stdout(io.StringIO()), redirect_stderr(io.StringIO()):
                self.assertEqual(coroutines.main(["coroutines.py", str(root)]), 0)


if __name__ == "__main__":
    unittest.main()
