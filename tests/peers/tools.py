"""The two vendors' command-line tools as a scenario drives them: log in, renew, read back the
login state, log out, and the session document each keeps in the store it is configured for."""

import hashlib
import json
import os
import select
import subprocess
import time


def is_ours(request):
    return request.agent.startswith("Tarvenix/")


class Codex:
    name = "codex"
    heading = "Codex"
    token_path = "/oauth/token"
    missing_text = "No encontré credenciales de Codex"
    # Members a renewal changes; every other member must come back as it was.
    renewed = {"tokens.id_token", "tokens.access_token", "tokens.refresh_token", "last_refresh"}

    def vendor(self, world):
        return world.server.codex

    def configure(self, world, store):
        (world.codex_folder / "config.toml").write_text(
            f'cli_auth_credentials_store = "{store}"\n')

    def login(self, world):
        """A ChatGPT login through the tool's device-code flow against the loopback issuer."""
        answer = world.run("codex", "login", "--device-auth", "--experimental_issuer",
                           "https://auth.openai.com", timeout=60)
        if answer.returncode != 0:
            raise RuntimeError("codex login failed: " + (answer.stderr or answer.stdout)[-300:])

    def account(self, world):
        digest = hashlib.sha256(os.path.realpath(world.codex_folder).encode()).hexdigest()
        return "cli|" + digest[:16]

    def document(self, world, store):
        if store == "keyring":
            text = world.secret(service="Codex Auth", username=self.account(world))
        else:
            path = world.codex_folder / "auth.json"
            text = path.read_text() if path.exists() else None
        try:
            return json.loads(text) if text else None
        except ValueError:
            return None

    def where(self, world, store):
        """How the store itself looks, apart from the document: the file's mode, or the keyring
        item's label and attributes."""
        if store == "keyring":
            return world.secret_description(service="Codex Auth", username=self.account(world))
        path = world.codex_folder / "auth.json"
        return oct(path.stat().st_mode & 0o777) if path.exists() else None

    def refresh_token(self, document):
        tokens = (document or {}).get("tokens") or {}
        return tokens.get("refresh_token")

    def expire(self, world):
        # Tarvenix renews a Codex session when the usage endpoint refuses its access token.
        world.server.expire_access(world.server.codex)

    def renew(self, world):
        """A renewal as the tool makes one: its app server asked for the account with a fresh
        token, which trades the refresh token whatever the access token's age."""
        process = subprocess.Popen(["codex", "app-server"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   env=world.env, cwd=world.home, text=True)

        def send(message):
            process.stdin.write(json.dumps({"jsonrpc": "2.0", **message}) + "\n")
            process.stdin.flush()

        def answer(identifier, timeout):
            end = time.time() + timeout
            while time.time() < end:
                ready, _, _ = select.select([process.stdout], [], [], end - time.time())
                if not ready:
                    break
                line = process.stdout.readline()
                if not line:
                    break
                try:
                    if json.loads(line).get("id") == identifier:
                        return True
                except ValueError:
                    continue
            return False

        try:
            send({"id": 1, "method": "initialize",
                  "params": {"clientInfo": {"name": "peer-check", "version": "1"}}})
            if answer(1, 30):
                send({"method": "initialized"})
                send({"id": 2, "method": "account/read", "params": {"refreshToken": True}})
                answer(2, 30)
        finally:
            process.stdin.close()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def status(self, world):
        answer = world.run("codex", "login", "status")
        text = (answer.stdout + answer.stderr).strip()
        return answer.returncode == 0 and "Logged in using ChatGPT" in text, text

    def logout(self, world):
        world.run("codex", "logout")


class Claude:
    name = "claude"
    heading = "Claude Code"
    token_path = "/v1/oauth/token"
    missing_text = "Sin credenciales de Claude Code"
    renewed = {"claudeAiOauth.accessToken", "claudeAiOauth.refreshToken",
               "claudeAiOauth.expiresAt", "claudeAiOauth.scopes"}

    def vendor(self, world):
        return world.server.claude

    def configure(self, world, store):
        # On Linux the tool keeps its session only in its file.
        assert store == "file"

    def path(self, world):
        return world.claude_folder / ".credentials.json"

    def login(self, world):
        """The tool's login is a browser flow; a session minted by the loopback server is put in
        the file, already expired, and the tool's own renewal rewrites it in the tool's shape.
        A member of another feature rides along to show it is kept."""
        access, refresh = world.server.claude.mint()
        self.path(world).write_text(json.dumps({
            "claudeAiOauth": {"accessToken": access, "refreshToken": refresh, "expiresAt": 1000,
                              "scopes": ["user:inference", "user:profile"],
                              "subscriptionType": "max",
                              "rateLimitTier": "default_claude_max_20x"},
            "mcpOAuth": {"peer-server|0123456789abcdef": {
                "serverName": "peer-server", "serverUrl": "https://127.0.0.1/mcp",
                "accessToken": "mcp-access", "refreshToken": "mcp-refresh",
                "expiresAt": 1795563600000}}}))
        os.chmod(self.path(world), 0o600)
        self.renew(world)
        if self.refresh_token(self.document(world, "file")) == refresh:
            raise RuntimeError("claude did not renew the session it was given")

    def document(self, world, store):
        try:
            return json.loads(self.path(world).read_text())
        except (OSError, ValueError):
            return None

    def where(self, world, store):
        path = self.path(world)
        return oct(path.stat().st_mode & 0o777) if path.exists() else None

    def refresh_token(self, document):
        oauth = (document or {}).get("claudeAiOauth") or {}
        return oauth.get("refreshToken")

    def expire(self, world):
        """Marks the stored session as past its expiry, as time would: both Tarvenix and the tool
        then renew before using it."""
        document = self.document(world, "file")
        if document and isinstance(document.get("claudeAiOauth"), dict):
            document["claudeAiOauth"]["expiresAt"] = int(time.time() * 1000) - 60_000
            self.path(world).write_text(json.dumps(document))
        world.server.expire_access(world.server.claude)

    def renew(self, world):
        """Any prompt makes the tool renew an expired session first; the loopback server has no
        model to answer the prompt itself."""
        world.run("claude", "-p", "hi", timeout=60)

    def status(self, world):
        answer = world.run("claude", "auth", "status")
        try:
            logged_in = json.loads(answer.stdout).get("loggedIn") is True
        except ValueError:
            logged_in = False
        text = world.run("claude", "auth", "status", "--text")
        return logged_in, " / ".join((text.stdout + text.stderr).split("\n")[:1])

    def logout(self, world):
        world.run("claude", "auth", "logout")


CODEX = Codex()
CLAUDE = Claude()
