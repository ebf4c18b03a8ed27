"""One scenario's world: a scratch home, a private D-Bus session with its own Secret Service, and
the commands of Tarvenix and of the two tools run in it with every address sent to loopback."""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent

# Variables of the caller's own sessions and accounts that must not reach a scenario.
DROPPED = ("CODEX_HOME", "CLAUDE_CONFIG_DIR", "OPENAI_API_KEY", "CODEX_API_KEY",
           "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN",
           "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
           "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
           "TARVENIX_DEBUG")


class Bus:
    """A dbus-run-session with scripts/with-secret-service.sh in it, kept open by a process that
    tells the bus address and then waits for its standard input to close."""

    def __init__(self, env):
        holder = ("import os, sys; print(os.environ['DBUS_SESSION_BUS_ADDRESS'], flush=True); "
                  "sys.stdin.read()")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", str(REPO / "scripts/with-secret-service.sh"),
             "python3", "-c", holder],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
            text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        self.address = self.process.stdout.readline().strip() if ready else ""
        if not self.address:
            self.close()
            raise RuntimeError("the private D-Bus session with its keyring did not start")

    def keyring_pid(self, env):
        answer = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method",
             "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets"],
            env=env, capture_output=True, text=True, timeout=10)
        # "(uint32 1234,)"
        return int("".join(c for c in answer.stdout.split()[-1] if c.isdigit()))

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class World:
    def __init__(self, root, tools, program, server):
        self.home = Path(tempfile.mkdtemp(prefix="home-", dir=root))
        self.tools = tools
        self.program = program
        self.server = server
        self.codex_folder = self.home / ".codex"
        self.claude_folder = self.home / ".claude"
        self.codex_folder.mkdir()
        self.claude_folder.mkdir()
        base = {k: v for k, v in os.environ.items() if k not in DROPPED}
        base.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_STATE_HOME": str(self.home / ".local/state"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "PATH": f"{tools.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "NODE_EXTRA_CA_CERTS": str(server.ca),
            "CODEX_CA_CERTIFICATE": str(server.ca),
            "CODEX_REFRESH_TOKEN_URL_OVERRIDE": "https://auth.openai.com/oauth/token",
            "DISABLE_AUTOUPDATER": "1",
            "no_proxy": "*", "NO_PROXY": "*",
            "LANG": "C.UTF-8",
        })
        self.bus = Bus(base)
        base["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.env = base
        self.stopped_keyring = None
        settings = self.home / ".config/tarvenix/settings.json"
        settings.parent.mkdir(parents=True)
        host = f"127.0.0.1:{server.port}"
        settings.write_text(json.dumps({
            "claudeTokenHost": host, "claudeUsageHost": host,
            "codexTokenHost": host, "codexUsageHost": host,
            "caBundle": str(server.ca), "updateFeedHost": ""}))

    def close(self):
        self.resume_keyring()
        self.bus.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def run(self, *command, input=None, timeout=60):
        try:
            return subprocess.run(list(command), env=self.env, input=input,
                                  capture_output=True, text=True, timeout=timeout,
                                  stdin=None if input is not None else subprocess.DEVNULL,
                                  cwd=self.home)
        except subprocess.TimeoutExpired as expired:
            return subprocess.CompletedProcess(command, 124, expired.stdout or "",
                                               f"timed out after {timeout} s")

    def tarvenix(self):
        """`tarvenix --check`: the report of both services, with what it did on stderr."""
        return self.run(str(self.program), "--check", "--verbose", timeout=90)

    def report_for(self, report, service):
        """The lines of one service's block in a --check report."""
        lines, inside = [], False
        for line in report.splitlines():
            if line.startswith("== "):
                inside = line.startswith(f"== {service}")
                continue
            if inside:
                lines.append(line.strip())
        return "\n".join(lines)

    # The Secret Service

    def secret(self, **attributes):
        args = [item for pair in attributes.items() for item in pair]
        answer = self.run("secret-tool", "lookup", *args, timeout=20)
        return answer.stdout if answer.returncode == 0 and answer.stdout else None

    def secret_description(self, **attributes):
        """The label and attributes of the items that match, as secret-tool lists them."""
        args = [item for pair in attributes.items() for item in pair]
        answer = self.run("secret-tool", "search", "--all", *args, timeout=20)
        return sorted(line for line in (answer.stdout + answer.stderr).splitlines()
                      if line.startswith(("label = ", "attribute.")))

    def has_secret(self, **attributes):
        args = [item for pair in attributes.items() for item in pair]
        answer = self.run("secret-tool", "search", "--all", *args, timeout=20)
        return "attribute." in answer.stdout + answer.stderr

    def stop_keyring(self):
        """Stops the keyring daemon, so that every call to it hangs: a Secret Service that does
        not answer."""
        self.stopped_keyring = self.bus.keyring_pid(self.env)
        os.kill(self.stopped_keyring, signal.SIGSTOP)

    def resume_keyring(self):
        if self.stopped_keyring:
            os.kill(self.stopped_keyring, signal.SIGCONT)
            self.stopped_keyring = None

    def files_in(self, folder):
        return {p.name for p in folder.iterdir()}


class Checks:
    """What one scenario found: each failed expectation with its reason."""

    def __init__(self):
        self.failures = []

    def expect(self, ok, reason):
        if not ok:
            self.failures.append(reason)
        return ok


def wait_until(predicate, timeout, step=0.02):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
