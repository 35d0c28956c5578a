"""scripts/checks/layers.py on small fixture trees: a clean tree passes, each planted violation is
reported with its file, line and rule, and nothing else is."""

import io
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import layers  # noqa: E402

CMAKE = """
# Areas in dependency order.
zorv_area(engine_core   engine/core   DEPS Threads::Threads)
zorv_area(engine_net    engine/net    DEPS engine_core Boost::system)
zorv_area(engine_xml    engine/xml    DEPS engine_core pugixml::pugixml)
zorv_area(engine_scene  engine/scene  DEPS engine_core)
zorv_area(engine_scene_ui engine/scene/ui DEPS engine_core)

add_library(engine INTERFACE)
target_link_libraries(engine INTERFACE ${ZORV_ENGINE_LIBS})

zorv_area(modelsdk                   modelsdk                   DEPS engine spdlog::spdlog)
zorv_area(platform_agents_framework  platform/agents-framework  DEPS engine modelsdk)
zorv_area(host                       host                       DEPS platform_agents_framework)

zorv_apps(apps)
if(ZORV_BUILD_BENCH)
  zorv_benchmarks(bench)
endif()
"""

# A tree that keeps every rule, with one example of each thing the rules allow.
CLEAN = {
    "CMakeLists.txt": CMAKE,
    "engine/core/Task.h": "#pragma once\n#include <vector>\n",
    "engine/net/Server.cpp": '#include <boost/beast/core.hpp>\n#include "engine/core/Task.h"\n',
    "engine/net/Server.h": '#include "engine/core/Task.h"\n',
    "engine/xml/Xml.h": '#include <pugixml.hpp>\n#include "engine/core/Task.h"\n',
    "engine/xml/tests/XmlTestSupport.h": '#include "engine/xml/Xml.h"\n',
    "engine/xml/tests/XmlTests.cpp": '#include "XmlTestSupport.h"\n#include "testing/TempFolder.h"\n',
    "engine/scene/Scene.h": '#include "engine/core/Task.h"\n',
    "engine/scene/ui/Canvas.h": '#include "engine/core/Task.h"\n',
    "testing/TempFolder.h": "#include <filesystem>\n",
    "testing/LogCapture.h": '#include "testing/TempFolder.h"\n#include "modelsdk/Logging/Log.h"\n',
    "modelsdk/Logging/Log.h": '#include "engine/xml/Xml.h"\n#include "engine/scene/ui/Canvas.h"\n',
    "modelsdk/Cache/IDataDiskCache.h": '#include "modelsdk/Logging/Log.h"\n',
    "modelsdk/Assets/Asset.h": '#include "modelsdk/Cache/IDataDiskCache.h"\n',
    "modelsdk/Assets/tests/PipelineSupport.h": '#include "modelsdk/Assets/Asset.h"\n',
    "modelsdk/Providers/Provider.h": '#include "modelsdk/Assets/Asset.h"\n',
    "modelsdk/Providers/tests/ProviderTests.cpp": (
        '#include "modelsdk/Assets/tests/PipelineSupport.h"\n#include "testing/LogCapture.h"\n'
    ),
    "modelsdk/Model/Draft.h": '#include "modelsdk/Providers/Provider.h"\n',
    "platform/agents-framework/PAC/Debug/DebugRequest.h": '#include "platform/agents-framework/PAC/TypeNames.h"\n',
    "platform/agents-framework/PAC/TypeNames.h": "#pragma once\n",
    "platform/agents-framework/PAC/Control.h": (
        '#include "platform/agents-framework/PAC/Debug/DebugRequest.h"\n#include "modelsdk/Model/Draft.h"\n'
    ),
    "platform/agents-framework/Experience/Root.cpp": (
        '#include "platform/agents-framework/PAC/Control.h"\n#include "platform/agents-framework/Services/Ab.h"\n'
    ),
    "platform/agents-framework/Services/Ab.h": '#include "platform/agents-framework/Experience/Root.h"\n',
    "platform/agents-framework/tests/AgentTests.cpp": '#include "platform/agents-framework/Experience/Root.h"\n',
    "host/Host.h": '#include "platform/agents-framework/PAC/Control.h"\n',
    "apps/tool/Command.h": '#include "host/Host.h"\n',
    "apps/tool/main.cpp": '#include "Command.h"\n#include "engine/core/Task.h"\n',
    "bench/xml.cpp": '#include <pugixml.hpp>\n#include "testing/TempFolder.h"\n#include "host/Host.h"\n',
    "build/dev/generated.cpp": '#include <curl/curl.h>\n#include "host/Host.h"\n',
}

# One planted violation a row: (file, its text, line reported, rule, words the message must hold).
VIOLATIONS = [
    ("engine/core/Bad.h", '#include "modelsdk/Logging/Log.h"\n', 1, "upward-include", "listed after it"),
    ("engine/xml/Bad.h", '#pragma once\n#include "engine/net/Server.h"\n', 2, "upward-include",
     "not among the areas it links"),
    # The longest folder prefix decides: engine/scene/ui is its own area, which does not link engine/scene.
    ("engine/scene/ui/Bad.h", '#include "engine/scene/Scene.h"\n', 1, "upward-include", "engine_scene"),
    ("engine/xml/tests/Bad.cpp", '#include "host/Host.h"\n', 1, "upward-include", "listed after it"),
    ("engine/xml/tests/Brings.cpp", '#include "testing/LogCapture.h"\n', 1, "upward-include",
     "testing/LogCapture.h, which brings modelsdk/Logging/Log.h"),
    ("modelsdk/Assets/Bad.cpp", '#include "testing/TempFolder.h"\n', 1, "test-support", "testing/"),
    ("modelsdk/Providers/Bad.cpp", '#include "modelsdk/Assets/tests/PipelineSupport.h"\n', 1, "test-support",
     "tests/ folder"),
    ("apps/tool/Bad.cpp", '#include "testing/TempFolder.h"\n', 1, "test-support", "testing/"),
    ("host/Bad.cpp", '#include "apps/tool/Command.h"\n', 1, "private-folder", "apps/tool"),
    ("apps/other/main.cpp", '#include "apps/tool/Command.h"\n', 1, "private-folder", "apps/tool"),
    ("modelsdk/Assets/Bench.cpp", '#include "bench/xml.cpp"\n', 1, "private-folder", "bench/"),
    ("host/Socket.cpp", "#include <boost/beast/core.hpp>\n", 1, "wrapped-library", "engine/net"),
    ("modelsdk/Assets/Xml.cpp", "#include <pugixml.hpp>\n", 1, "wrapped-library", "engine/xml"),
    ("platform/agents-framework/Experience/Web.cpp", "#include <curl/curl.h>\n", 1, "wrapped-library",
     "engine/web"),
    ("host/Gl.cpp", '#include "epoxy/gl.h"\n', 1, "wrapped-library", "engine/render"),
    ("bench/web.cpp", "#include <curl/curl.h>\n", 1, "wrapped-library", "engine/web"),
    ("platform/agents-framework/PAC/Bad.cpp", '#include "platform/agents-framework/Experience/Root.h"\n', 1,
     "sub-area", "Experience/ is above it"),
    ("modelsdk/Cache/Bad.h", '#include "modelsdk/Assets/Asset.h"\n', 1, "sub-area", "Assets/ is above it"),
    ("modelsdk/Providers/tests/Bad.cpp", '#include "modelsdk/Model/Draft.h"\n', 1, "sub-area",
     "Model/ is above it"),
    ("modelsdk/Newcomer/New.h", '#include "modelsdk/Logging/Log.h"\n', 1, "sub-area", "no place in the folder order"),
    ("samples/stray.cpp", "int main() {}\n", 1, "outside-areas", "no area"),
]


def write_tree(root: Path, files):
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


class LayersTest(unittest.TestCase):
    def check(self, extra=None, cmake=None):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            write_tree(root, {**CLEAN, **(extra or {}), **({"CMakeLists.txt": cmake} if cmake else {})})
            return layers.Checker(root).run()

    def test_the_clean_tree_passes(self):
        self.assertEqual([str(f) for f in self.check()], [])

    def test_each_planted_violation_is_reported_alone(self):
        for path, text, line, rule, words in VIOLATIONS:
            with self.subTest(path=path, rule=rule):
                findings = self.check({path: text})
                self.assertEqual([(f.path, f.line, f.rule) for f in findings], [(path, line, rule)],
                                 [str(f) for f in findings])
                self.assertIn(words, findings[0].message)

    def test_the_areas_follow_cmakelists(self):
        # An area added to CMakeLists.txt below the engine libraries is known at once, and the
        # engine interface library brings only the engine areas listed before it.
        cmake = CMAKE.replace("zorv_apps(apps)", "zorv_area(tools tools DEPS host)\nzorv_apps(apps)")
        ok = {"tools/Writer.cpp": '#include "host/Host.h"\n#include "modelsdk/Model/Draft.h"\n'}
        self.assertEqual([str(f) for f in self.check(ok, cmake)], [])
        upward = {"host/UsesTools.cpp": '#include "tools/Writer.h"\n'}
        self.assertEqual([(f.path, f.rule) for f in self.check(upward, cmake)],
                         [("host/UsesTools.cpp", "upward-include")])
        late_engine = CMAKE.replace("zorv_area(modelsdk", "zorv_area(engine_late engine/late DEPS engine_core)\nzorv_area(modelsdk")
        findings = self.check({"modelsdk/Logging/Late.h": '#include "engine/late/Late.h"\n'}, late_engine)
        self.assertEqual([(f.path, f.rule) for f in findings], [("modelsdk/Logging/Late.h", "upward-include")])
        self.assertIn("not among the areas it links", findings[0].message)
        # Without the area, tools/ is no place the build knows.
        self.assertEqual([(f.path, f.rule) for f in self.check(ok)], [("tools/Writer.cpp", "outside-areas")])
        # An area that links one listed after it is reported at its line, and the link counts
        # for nothing.
        late = CMAKE.replace("engine/core   DEPS Threads::Threads", "engine/core   DEPS Threads::Threads modelsdk")
        findings = self.check({"engine/core/Bad.h": '#include "modelsdk/Logging/Log.h"\n'}, late)
        self.assertEqual([(f.path, f.line, f.rule) for f in findings],
                         [("CMakeLists.txt", 3, "upward-include"), ("engine/core/Bad.h", 1, "upward-include")])

    def test_the_command_line_reports_and_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            write_tree(root, {**CLEAN, "host/Socket.cpp": "\n#include <boost/asio/ip/tcp.hpp>\n"})
            out, err = io.StringIO(), io.StringIO()
            with redirect_stdout(out), redirect_stderr(err):
                status = layers.main(["layers.py", str(root)])
            self.assertEqual(status, 1)
            self.assertEqual(out.getvalue().splitlines(),
                             ["host/Socket.cpp:2: [wrapped-library] includes <boost/asio/ip/tcp.hpp> "
                              "(Boost (Beast, Asio)); outside engine/ use engine/net"])
            (root / "host/Socket.cpp").unlink()
            with redirect_stdout(io.StringIO()), redirect_stderr(io.StringIO()):
                self.assertEqual(layers.main(["layers.py", str(root)]), 0)


if __name__ == "__main__":
    unittest.main()
