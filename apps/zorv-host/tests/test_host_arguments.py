"""zorv-host's options and scripts: values that are no times, steps, ports or files are refused
with status 2 before anything runs, and so are launch options without a launch; a script event or answer of the wrong shape is refused the
same way; a capture the run never reaches, reports or a sound file that cannot be written, and a script call that
fails when played or is never reached fail the run (status 1); a start refused while an
experience runs does not end the run; a whole number too large for a step
index is no step index; a failed load names its cause on stderr; a refused launch presses no popup.

usage: test_host_arguments.py ZORV_HOST
"""
import json
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

HOST = None
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "samples", "content")


def connect_when_listening(test, port, pause):
    """A connection to the websocket host API on `port`, tried every `pause` seconds until it
    listens (30 s at most)."""
    import socket
    import time
    deadline = time.monotonic() + 30
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port))
        except OSError:
            test.assertLess(time.monotonic(), deadline, "the websocket host API never listened")
            time.sleep(pause)


def masked_text_frame(text):
    # One short text frame as a client sends it (masked).
    import struct
    data = text.encode()
    mask = os.urandom(4)
    assert len(data) < 126
    return struct.pack("!BB", 0x81, 0x80 | len(data)) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data))


def send_upgrade(connection, target, header=""):
    """Sends the websocket handshake for `target`, with one more header line when given."""
    import base64
    key = base64.b64encode(os.urandom(16)).decode()
    connection.sendall(("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                        "\r\nSec-WebSocket-Version: 13\r\n" + (header + "\r\n" if header else "") +
                        "\r\n").encode())


class Host(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.home = os.path.join(self.dir.name, "home")
        os.mkdir(self.home)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def host(self, *args, stdout=subprocess.PIPE, timeout=120):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([HOST, "--product", "70001", *args], stdout=stdout, stderr=subprocess.PIPE,
                              env=env, timeout=timeout)

    def script(self, document):
        path = self.path("script.json")
        with open(path, "w") as f:
            json.dump(document, f)
        return path


class Refused(Host):
    def test_values_that_are_no_times_steps_or_ports(self):
        cases = [
            (["--fixed-step", "nan"], b"--fixed-step needs a number"),
            (["--fixed-step", "1e-300"], b"--fixed-step needs a positive step"),
            # A step of years never got the module loaded: the run never ended.
            (["--fixed-step", "1e99", "--exit-after", "1"], b"--fixed-step needs a step of at most 60000 ms"),
            (["--exit-after", "-1"], b"--exit-after needs a time of 0 seconds or more"),
            (["--exit-after", "inf"], b"--exit-after needs a number"),
            (["--capture", "inf:x.png"], b"--capture needs a number"),
            (["--exit-delay", "3e6"], b"--exit-delay needs a time from 0 to 10 seconds"),
            (["--exit-delay", "-1"], b"--exit-delay needs a time from 0 to 10 seconds"),
            (["--websocket-api", "18081.9"], b"--websocket-api needs a port"),
            (["--launch", "."], b"can't read ."),
            (["--content", "ftp://example.com/content/"], b"--content is a folder or an http, https or file URL"),
            (["--content", "no-such-folder"], b"--content: there is no folder no-such-folder"),
            (["--websocket-api", "18081", "--websocket-token", "secret"], b"--websocket-token is gone"),
            (["--websocket-api", "18081", "--websocket-token-file", "."], b"can't read ."),
        ]
        for args, message in cases:
            with self.subTest(args=" ".join(args)):
                result = self.host(*args, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr[-500:])
                self.assertIn(message, result.stderr)
                # Refused before the module boots: not even its "OnPluvoLoaded".
                self.assertEqual(result.stdout, b"")

    def test_launch_options_without_a_launch(self):
        # The run has no launch for them to go to: it ended well without using them.
        env = dict(os.environ, HOME=self.home)
        for args in (["--user", "u-1"], ["--locale", "de-de"], ["--exit-delay", "2"]):
            with self.subTest(args=" ".join(args)):
                result = subprocess.run([HOST, *args, "--fixed-step", "33"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr[-500:])
                self.assertIn(b"belong to a launch", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_a_websocket_token_without_the_websocket_api(self):
        # The token guards no API: the run went on without the websocket it was given for.
        token = self.path("token")
        with open(token, "w") as f:
            f.write("secret\n")
        env = dict(os.environ, HOME=self.home)
        for args in (["--websocket-token-file", token],
                     ["--websocket-token-file", token, "--product", "70001", "--exit-after", "1"]):
            with self.subTest(args=" ".join(args)):
                result = subprocess.run([HOST, *args, "--fixed-step", "33"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr[-500:])
                self.assertIn(b"--websocket-token-file belongs to --websocket-api", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_script_events_and_answers_of_the_wrong_shape(self):
        cases = [
            ({"events": [1]}, b"every script event is an object"),
            ({"events": [{"at": "5", "call": "StepNext"}]}, b"every script event is an object"),
            ({"events": [{"at": 1, "call": 5}]}, b"every script event is an object"),
            ({"answers": {"OnPluvoLoaded": {"call": 5}}}, b"the script's answer to OnPluvoLoaded"),
            ({"answers": {"OnPluvoLoaded": 3}}, b"the script's answer to OnPluvoLoaded"),
            # Script members of the wrong type, or misspelt, were played as nothing.
            ({"events": {"at": 1, "call": "StepNext"}}, b"the script's \"events\" is an array"),
            ({"answers": [{"call": "ClosePopup"}]}, b"the script's \"answers\" is an object"),
            ({"event": [{"at": 1, "call": "StepNext"}]}, b"not \"event\""),
            ({"events": [{"at": 1, "call": "StepSlider", "args": 3}]}, b"every script event is an object"),
            ({"answers": {"OnLogin": {"call": "OnLoginComplete", "args": "{}"}}},
             b"the script's answer to OnLogin"),
            ({"answers": {"OnLogin": {}}}, b"the script's answer to OnLogin"),
            # A misspelt member of an event or an answer: the exit meant for 8 s was played at once,
            # the slider's step went missing, in a run that ended well.
            ({"events": [{"time": 8, "call": "OnRequestExperienceExit"}]}, b"not \"time\""),
            ({"events": [{"at": 1, "call": "StepSlider", "arg": [3]}]}, b"not \"arg\""),
            ({"answers": {"OnLogin": {"call": "OnLoginComplete", "Args": ["{}"]}}}, b"not \"Args\""),
            # Calls nobody takes, and answers to calls the module never makes.
            ({"events": [{"at": 1, "call": "StepNxt"}]}, b"the script calls StepNxt"),
            ({"answers": {"OnLoadingError": {"call": "ClosePopUp"}}}, b"the script calls ClosePopUp"),
            ({"answers": {"OnLogn": {"call": "OnLoginComplete"}}}, b"the script answers OnLogn"),
        ]
        for document, message in cases:
            with self.subTest(script=json.dumps(document)):
                result = self.host("--fixed-step", "33", "--script", self.script(document), timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr[-500:])
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")


class Runs(Host):
    def test_the_websocket_token_comes_from_a_file(self):
        import socket
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = str(probe.getsockname()[1])
        token = self.path("token")
        with open(token, "w") as f:
            f.write("")
        result = self.host("--fixed-step", "33", "--exit-after", "1", "--websocket-api", port,
                           "--websocket-token-file", token)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"holds no websocket token", result.stderr)
        with open(token, "w") as f:
            f.write("s3cret-token\n")
        result = self.host("--fixed-step", "33", "--exit-after", "1", "--websocket-api", port,
                           "--websocket-token-file", token)
        self.assertEqual(result.returncode, 0, result.stderr[-500:])
        self.assertIn(b"websocket host API on ws://127.0.0.1:" + port.encode(), result.stderr)
        self.assertNotIn(b"s3cret-token", result.stderr + result.stdout)

    def test_white_space_around_the_websocket_token_is_not_part_of_it(self):
        # An editor's trailing blank or tab was kept in the token, and an HTTP header value loses
        # its trailing white space: a client sending the token as "Authorization: Bearer ..." was
        # refused however it wrote it, with only the run's start on stderr to go by.
        import socket
        token = self.path("token")
        with open(token, "w") as f:
            f.write(" \t")
        result = self.host("--fixed-step", "33", "--exit-after", "1", "--websocket-api", "18083",
                           "--websocket-token-file", token)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"holds no websocket token", result.stderr)
        with open(token, "w") as f:
            f.write("  s3cret-token \t\r\n")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        env = dict(os.environ, HOME=self.home)
        host = subprocess.Popen([HOST, "--fixed-step", "33", "--websocket-api", str(port),
                                 "--websocket-token-file", token], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env)
        self.addCleanup(lambda: host.poll() is None and host.kill())

        def handshake(header):
            with connect_when_listening(self, port, 0.01) as connection:
                send_upgrade(connection, "/TavroWebsocketApi", header)
                connection.settimeout(60)
                received = b""
                while b"\r\n" not in received:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    received += chunk
                return received.split(b"\r\n")[0]

        self.assertIn(b" 101 ", handshake("Authorization: Bearer s3cret-token"))
        self.assertIn(b" 401 ", handshake("Authorization: Bearer s3cret"))
        host.send_signal(signal.SIGINT)
        _, stderr = host.communicate(timeout=60)
        self.assertEqual(host.returncode, 0, stderr[-500:])

    def test_a_websocket_start_before_the_module_loaded_is_dropped(self):
        # The module drops every host call until "OnPluvoLoaded". A start dropped so was counted as
        # a launch still to end, and the run no longer ended when the launch after it was refused.
        import socket
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        token = self.path("token")
        with open(token, "w") as f:
            f.write("s3cret\n")

        def send(connection, text):
            connection.sendall(masked_text_frame(text))

        # Frames of 0.1 ms: the module's 100 ms before it loads take a thousand frames, long enough for
        # the client to connect, and few enough for a sanitizer build to reach the load in time.
        env = dict(os.environ, HOME=self.home)
        host = subprocess.Popen([HOST, "--fixed-step", "0.0001", "--websocket-api", str(port),
                                 "--websocket-token-file", token], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        self.addCleanup(lambda: host.poll() is None and host.kill())
        with connect_when_listening(self, port, 0.002) as connection:
            send_upgrade(connection, "/TavroWebsocketApi?token=s3cret")
            connection.settimeout(120)
            received = b""
            while b"\r\n\r\n" not in received:
                chunk = connection.recv(65536)
                self.assertTrue(chunk, "the host closed during the handshake")
                received += chunk
            self.assertIn(b" 101 ", received.split(b"\r\n")[0])
            # Launch arguments of null: a start the module takes is refused at once.
            start = json.dumps({"type": "StartVanillaExperience", "args": None})
            send(connection, start)
            while b"OnPluvoLoaded" not in received:
                chunk = connection.recv(65536)
                self.assertTrue(chunk, "the host closed before the module loaded")
                received += chunk
            send(connection, start)
            try:
                _, stderr = host.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                host.kill()
                _, stderr = host.communicate()
                self.fail("the run went on after its one launch was refused: " + stderr.decode()[-500:])
        self.assertEqual(host.returncode, 0, stderr[-500:])
        self.assertIn(b"the module has not loaded yet; dropped OnStartVanillaExperience", stderr)

    def test_a_websocket_call_after_the_run_has_ended_is_dropped(self):
        # The frames after the run's end (the last reports, the unload) still read the websocket: a
        # start that came then began a launch the unload cut off, whose client heard its loading
        # screen and then nothing, no start, error or exit.
        import socket
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        token = self.path("token")
        with open(token, "w") as f:
            f.write("s3cret\n")

        # Real time: the frames after the run's end take their time, as in a host's run.
        env = dict(os.environ, HOME=self.home)
        host = subprocess.Popen([HOST, "--audio", "none", "--websocket-api", str(port),
                                 "--websocket-token-file", token], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        self.addCleanup(lambda: host.poll() is None and host.kill())
        with connect_when_listening(self, port, 0.01) as connection:
            send_upgrade(connection, "/TavroWebsocketApi?token=s3cret")
            connection.settimeout(120)
            received = b""
            while b"OnPluvoLoaded" not in received:
                chunk = connection.recv(65536)
                self.assertTrue(chunk, "the host closed before the module loaded")
                received += chunk
            # A start refused at once ends the run; the start right behind it comes after its end.
            refused = json.dumps({"type": "StartVanillaExperience", "args": None})
            start = json.dumps({"type": "StartVanillaExperience", "args": {"productNumber": "70001"}})
            connection.sendall(masked_text_frame(refused) + masked_text_frame(start))
            try:
                stdout, stderr = host.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                host.kill()
                stdout, stderr = host.communicate()
                self.fail("the run went on after its one launch was refused: " + stderr.decode()[-500:])
        self.assertEqual(host.returncode, 0, stderr[-500:])
        calls = [json.loads(line)["call"] for line in stdout.decode().splitlines() if line.startswith("{")]
        self.assertEqual(calls.count("OnExitZorv"), 1, calls)
        self.assertNotIn("OnSetLoadingScreenProductId", calls)
        self.assertIn(b"the run has ended; dropped OnStartVanillaExperience", stderr)

    def test_an_experience_the_script_starts_is_waited_for(self):
        # The run ended a second after the script's last call, here its start: mid-load, with
        # status 0 and neither the experience's start nor its exit.
        import signal
        start = {"at": 0.5, "call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
        env = dict(os.environ, HOME=self.home)
        host = subprocess.Popen([HOST, "--fixed-step", "33", "--script", self.script({"events": [start]})],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.addCleanup(lambda: host.poll() is None and host.kill())
        started = False
        for line in host.stdout:
            if json.loads(line)["call"] == "OnExperienceStart":
                started = True
                break
        self.assertTrue(started, "the run ended before the experience it started")
        host.send_signal(signal.SIGINT)
        host.communicate(timeout=60)
        self.assertEqual(host.returncode, 0)

    def test_an_answer_due_after_the_run_ended_is_not_played(self):
        # Answers are played a frame after their call. One to the exit end was played into the
        # ending run: here a second launch started while the module unloaded, and the run ended well.
        restart = {"call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
        result = self.host("--fixed-step", "33", "--exit-after", "2", "--script",
                           self.script({"answers": {"OnExperienceExitEnd": restart}}))
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"script answer OnStartVanillaExperience to OnExperienceExitEnd: the run ended before it",
                      result.stderr)
        names = [json.loads(line)["call"] for line in result.stdout.decode().splitlines()]
        self.assertEqual(names.count("OnSetLoadingScreenProductId"), 1, names)

    def test_an_answer_due_after_a_run_that_had_nothing_to_do_is_not_played(self):
        # A run without a launch, events or websocket ends once the module has loaded. The answer
        # to "OnPluvoLoaded" came due in the frames after it: its start reached the module on its
        # way out, whose unload then cut the launch short, and the run ended well.
        start = {"call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
        env = dict(os.environ, HOME=self.home)
        result = subprocess.run([HOST, "--fixed-step", "33", "--script",
                                 self.script({"answers": {"OnPluvoLoaded": start}})],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"script answer OnStartVanillaExperience to OnPluvoLoaded: the run ended before it",
                      result.stderr)
        self.assertNotIn(b"ExperienceManager.StartVanillaExperience", result.stderr)

    def test_an_event_due_in_the_frame_the_run_ended_is_not_played(self):
        # The co-build launch is refused while its start is played, which ends the run; the script's
        # start of the same frame was played after it, into the unloading module, and the run
        # ended well although that launch never ran.
        start = {"at": 0, "call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
        result = self.host("--experience", "konvo", "--fixed-step", "33", "--script",
                           self.script({"events": [start]}))
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"script call OnStartVanillaExperience: the run ended before 0 s", result.stderr)
        self.assertNotIn(b"ExperienceManager.StartVanillaExperience", result.stderr)

    def test_a_capture_the_run_never_reaches_fails_it(self):
        late = self.path("late.png")
        result = self.host("--fixed-step", "33", "--exit-after", "1", "--capture", "5:" + late)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"capture " + late.encode() + b": the run ended before 5 s", result.stderr)
        self.assertFalse(os.path.exists(late))

    def test_no_capture_is_taken_after_the_run_ended(self):
        # Frames of whole seconds: the run's frames come at whole times, the engine's unload after
        # the run steps on by fractions of a second. A capture due just after the run's last frame
        # would otherwise be taken of the unloading screen and pass for one of the run.
        names = [self.path("at%d.png" % k) for k in range(8)]
        captures = [a for k, name in enumerate(names) for a in ("--capture", "%d.01:%s" % (k, name))]
        env = dict(os.environ, HOME=self.home)
        result = subprocess.run([HOST, "--fixed-step", "1000", "--exit-after", "0", *captures],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=120)
        if b"has no picture of the screen" in result.stderr:
            self.skipTest("no GL device to capture on")
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        lines = result.stderr.decode().splitlines()
        taken = [line for line in lines if line.startswith("zorv-host: captured ")]
        late = [line for line in lines if line.startswith("zorv-host: capture ") and ": the run ended before " in line]
        self.assertTrue(taken and late, result.stderr[-1500:])
        self.assertEqual(len(taken) + len(late), len(names), result.stderr[-1500:])
        for line in taken:
            at = float(line.split(" at ")[1].split(" s ")[0])
            self.assertEqual(at, round(at), line)
        for name, line in zip(names, taken):
            self.assertIn(name, line)

    def test_a_script_call_the_run_never_reaches_fails_it(self):
        # The script's own exit ends the run before its last call.
        exit = {"at": 1, "call": "OnRequestExperienceExit"}
        result = self.host("--fixed-step", "33", "--exit-after", "9", "--script",
                           self.script({"events": [exit, {"at": 8, "call": "StepNext"}]}))
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"script call StepNext: the run ended before 8 s", result.stderr)
        # The exit of --exit-after is the run's own: it need not be reached.
        result = self.host("--fixed-step", "33", "--exit-after", "9", "--script", self.script({"events": [exit]}))
        self.assertEqual(result.returncode, 0, result.stderr[-500:])

    def test_a_refused_launch_presses_no_popup(self):
        # The launch is refused before any experience exists: there is no popup to answer.
        result = self.host("--experience", "konvo", "--fixed-step", "33")
        self.assertEqual(result.returncode, 0, result.stderr[-500:])
        self.assertIn(b'"call":"OnExitZorv"', result.stdout)
        self.assertNotIn(b"no popup manager answered", result.stderr)

    def test_a_start_refused_while_an_experience_runs_does_not_end_the_run(self):
        # The second start is refused, but the first experience goes on to its exit.
        start = {"at": 1, "call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
        result = self.host("--fixed-step", "33", "--exit-after", "3", "--script", self.script({"events": [start]}))
        self.assertEqual(result.returncode, 0, result.stderr[-500:])
        calls = [json.loads(line) for line in result.stdout.decode().splitlines()]
        names = [c["call"] for c in calls if c["call"] != "OnPluvoLog"]
        exits = [json.loads(c["args"][0]) for c in calls if c["call"] == "OnExitZorv"]
        self.assertIn("An experience is already running.", result.stdout.decode())
        self.assertEqual([e["experienceType"] for e in exits], [None, "ZORV"])
        self.assertEqual(names[-1], "OnExperienceExitEnd")
        # The refusal shows no popup: nothing is pressed for it, nor on the running experience.
        self.assertNotIn(b"PopupPrimaryAction", result.stderr)

    def test_a_scripted_popup_answer_is_not_played_for_a_refused_launch(self):
        # A refusal shows no popup: a script's press for the load-failure popup has nothing to
        # press, be the refused launch the run's only one or a start while an experience runs.
        for answer in ("PopupPrimaryAction", "PopupSecondaryAction", "ClosePopup"):
            answers = {"answers": {"OnLoadingError": {"call": answer}}}
            start = {"at": 1, "call": "OnStartVanillaExperience", "args": [json.dumps({"productNumber": "70001"})]}
            for args, script in ((("--experience", "konvo"), answers),
                                 (("--exit-after", "3"), dict(answers, events=[start]))):
                with self.subTest(answer=answer, args=args):
                    result = self.host(*args, "--fixed-step", "33", "--script", self.script(script))
                    self.assertEqual(result.returncode, 0, result.stderr[-500:])
                    self.assertIn(b'"call":"OnLoadingError"', result.stdout)
                    self.assertNotIn(answer.encode(), result.stderr)

    def test_reports_that_cannot_be_written_fail_the_run(self):
        full = self.path("full")
        try:
            os.mknod(full, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        except PermissionError:
            self.skipTest("no permission to make a device node")
        with open(full, "wb") as out:
            result = self.host("--fixed-step", "33", "--exit-after", "1", stdout=out)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"the reports could not be written", result.stderr)

    def test_a_sound_file_that_cannot_be_written_whole_fails_the_run(self):
        wav = self.path("sound.wav")

        def small_files():
            # Past 100 kB (half a second of sound) a write fails, as on a full disk.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

        env = dict(os.environ, HOME=self.home)
        result = subprocess.run([HOST, "--product", "70001", "--audio", wav, "--fixed-step", "16",
                                 "--exit-after", "2"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=env, timeout=120, preexec_fn=small_files)
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"zorv-host: the sound file " + wav.encode() + b" could not be written", result.stderr)

    def test_a_usage_that_cannot_be_written_fails(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag):
                with open("/dev/full", "wb") as full:
                    result = self.host(flag, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"the usage could not be written", result.stderr)

    def test_a_failed_load_names_its_cause_on_stderr(self):
        # The sample product whose recipe lists no building instruction: the popup, and the
        # experience's warning with the reason.
        content = self.path("content")
        shutil.copytree(SAMPLES, content)
        recipe_path = os.path.join(content, "products", "70001", "recipe.json")
        with open(recipe_path) as f:
            recipe = json.load(f)
        recipe["BuildingInstructions"] = []
        with open(recipe_path, "w") as f:
            json.dump(recipe, f)
        result = self.host("--content", content, "--fixed-step", "33", "--exit-after", "5")
        self.assertEqual(result.returncode, 0, result.stderr[-500:])
        self.assertIn(b'SkuFailedPopup', result.stdout)
        self.assertIn(b"Start experience failed: The product has no building instruction to show.", result.stderr)

    def test_a_number_past_an_int_is_no_step_index(self):
        document = {"events": [{"at": 2, "call": "StepSlider", "args": [4294967298]}]}
        result = self.host("--fixed-step", "33", "--exit-after", "3", "--script", self.script(document))
        # The drag never happened: the run did not do what its script asked.
        self.assertEqual(result.returncode, 1, result.stderr[-500:])
        self.assertIn(b"StepSlider needs a step index", result.stderr)

    def test_a_script_call_that_fails_when_played_fails_the_run(self):
        cases = [
            # The module takes a boolean here.
            ({"events": [{"at": 1, "call": "OnSetUrlPassed", "args": ["yes"]}]},
             b"OnSetUrlPassed: java.lang.IllegalArgumentException"),
            # At the start's own frame the product is still loading: there is no step view yet.
            ({"events": [{"at": 0, "call": "StepNext"}]}, b"StepNext: no step view answered"),
            # The popup manager takes a press with no popup on screen and does nothing.
            ({"events": [{"at": 2, "call": "ClosePopup"}]}, b"ClosePopup: there is no popup on screen"),
            ({"events": [{"at": 2, "call": "PopupPrimaryAction"}]},
             b"PopupPrimaryAction: there is no popup on screen"),
            ({"answers": {"OnSkuLoaded": {"call": "OnLoginComplete", "args": [1]}}},
             b"OnLoginComplete: java.lang.IllegalArgumentException"),
        ]
        for document, message in cases:
            with self.subTest(script=json.dumps(document)):
                result = self.host("--fixed-step", "33", "--exit-after", "3", "--script", self.script(document))
                self.assertEqual(result.returncode, 1, result.stderr[-500:])
                self.assertIn(message, result.stderr)
                self.assertIn(b'"call":"OnExperienceExitEnd"', result.stdout)


if __name__ == "__main__":
    HOST = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
