"""A loopback HTTPS server that plays both vendors' token and usage endpoints for the peer check.

Refresh tokens rotate as the real endpoints rotate them: each is good for one trade, after which
only the token it was traded for is live. Every request is recorded, so a scenario can tell who
traded what and when, and hooks let a scenario act at the moment a token request arrives.
"""

import base64
import http.server
import json
import secrets
import ssl
import subprocess
import threading
import time
import urllib.parse
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent / "data"

# The names the two tools and Tarvenix reach by default; the certificate covers them all so that
# the tools can be sent here through a private /etc/hosts.
HOSTS = ["localhost", "platform.claude.com", "api.anthropic.com", "claude.ai",
         "auth.openai.com", "chatgpt.com", "api.openai.com"]


def make_pki(folder):
    """A throw-away authority and one server certificate for 127.0.0.1 and HOSTS."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=Tarvenix Peer Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", "ca.key", "-out", "ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", "server.key", "-out", "server.csr")
    names = ",".join(["IP:127.0.0.1"] + ["DNS:" + h for h in HOSTS])
    (folder / "server.ext").write_text(
        f"subjectAltName={names}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
    return folder / "ca.pem", folder / "server.pem", folder / "server.key"


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(claims):
    """An unsigned JWT: the tools read the claims and never check a signature."""
    header = b64url(json.dumps({"alg": "none", "typ": "JWT"}).encode())
    return f"{header}.{b64url(json.dumps(claims).encode())}.sig"


CODEX_ACCOUNT = "00000000-0000-4000-8000-000000000000"
CLAUDE_ACCOUNT = "00000000-0000-4000-8000-000000000002"
CLAUDE_ORGANIZATION = "00000000-0000-4000-8000-000000000001"


def codex_claims(exp):
    return {"email": "user@example.com", "exp": exp, "iat": int(time.time()),
            "https://api.openai.com/auth": {"chatgpt_plan_type": "plus",
                                            "chatgpt_account_id": CODEX_ACCOUNT,
                                            "chatgpt_user_id": "user-peer"}}


class Vendor:
    """One vendor's live tokens. A refresh token is live from the trade that issued it until the
    trade that redeems it; an access token is live until the scenario expires it."""

    def __init__(self, name):
        self.name = name
        self.live_refresh = set()
        self.live_access = set()
        self.lock = threading.Lock()

    def redeem(self, refresh_token):
        with self.lock:
            if refresh_token not in self.live_refresh:
                return False
            self.live_refresh.discard(refresh_token)
            return True


class Claude(Vendor):
    def __init__(self):
        super().__init__("claude")

    def mint(self):
        access = "sk-ant-oat01-" + secrets.token_urlsafe(24)
        refresh = "sk-ant-ort01-" + secrets.token_urlsafe(24)
        with self.lock:
            self.live_access.add(access)
            self.live_refresh.add(refresh)
        return access, refresh

    def answer(self, access, refresh):
        return {"token_type": "Bearer", "access_token": access, "expires_in": 28800,
                "refresh_token": refresh,
                "scope": "user:file_upload user:inference user:mcp_servers user:plugins "
                         "user:profile user:sessions:claude_code",
                "organization": {"uuid": CLAUDE_ORGANIZATION, "name": "Peer Organization"},
                "account": {"uuid": CLAUDE_ACCOUNT, "email_address": "user@example.com"}}


class Codex(Vendor):
    def __init__(self):
        super().__init__("codex")

    def mint(self, access_lifetime=864000):
        exp = int(time.time()) + access_lifetime
        access = jwt({**codex_claims(exp), "jti": secrets.token_hex(8)})
        refresh = "rt_" + secrets.token_urlsafe(24)
        with self.lock:
            self.live_access.add(access)
            self.live_refresh.add(refresh)
        return jwt(codex_claims(exp)), access, refresh

    def answer(self, id_token, access, refresh):
        return {"id_token": id_token, "access_token": access, "refresh_token": refresh}


class Request:
    def __init__(self, method, path, headers, body):
        self.method = method
        self.path = path
        self.headers = headers  # an email.message.Message: names compared case-insensitively
        self.body = body
        self.at = time.time()
        self.status = None
        self.answered_at = None
        self.judged_at = None  # on a token request: when the endpoint took or refused it
        self.refresh_token = None  # the one offered, on a token request

    @property
    def agent(self):
        return self.headers.get("User-Agent", "")

    def form(self):
        # Codex sends JSON without saying so; Tarvenix may send a form.
        text = self.body.decode(errors="replace")
        try:
            value = json.loads(text)
            return value if isinstance(value, dict) else {}
        except ValueError:
            return {k: v[0] for k, v in urllib.parse.parse_qs(text).items()}


class PeerServer:
    def __init__(self, pki_folder, port=0):
        self.ca, cert, key = make_pki(pki_folder)
        self.claude = Claude()
        self.codex = Codex()
        self.requests = []
        self.requests_lock = threading.Lock()
        self.codex_codes = set()
        # Called with the Request before a token request is judged, and after it is judged but
        # before its answer goes out; either may wait or act.
        self.on_token = None
        self.after_token = None
        self.claude_usage = json.loads((DATA / "claude-usage-windows.json").read_text())
        self.codex_usage = json.loads((DATA / "codex-usage.json").read_text())
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                request = Request(self.command, self.path, self.headers, body)
                with owner.requests_lock:
                    owner.requests.append(request)
                status, answer = owner.route(request)
                payload = json.dumps(answer).encode()
                request.status = status
                request.answered_at = time.time()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            do_GET = do_POST = do_PUT = do_DELETE = handle_any

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a client that hangs up mid-answer (a tool exiting) is no finding

        self.httpd = Server(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    @property
    def url(self):
        return f"https://127.0.0.1:{self.port}"

    def reset(self):
        for vendor in (self.claude, self.codex):
            with vendor.lock:
                vendor.live_access.clear()
                vendor.live_refresh.clear()
        with self.requests_lock:
            self.requests.clear()
        self.codex_codes.clear()
        self.on_token = None
        self.after_token = None

    def token_requests(self, vendor):
        path = "/v1/oauth/token" if vendor == "claude" else "/oauth/token"
        with self.requests_lock:
            return [r for r in self.requests if r.path.split("?")[0] == path]

    def unknown_requests(self):
        with self.requests_lock:
            return [r for r in self.requests if r.status == 404]

    # Routing

    def route(self, request):
        path = request.path.split("?")[0]
        if request.method == "POST" and path == "/v1/oauth/token":
            return self.trade(request, self.claude)
        if request.method == "POST" and path == "/oauth/token":
            return self.trade(request, self.codex)
        if request.method == "GET" and path == "/api/oauth/usage":
            return self.usage(request, self.claude, self.claude_usage)
        if request.method == "GET" and path == "/backend-api/wham/usage":
            return self.usage(request, self.codex, self.codex_usage)
        if request.method == "GET" and path == "/api/oauth/profile":
            return self.claude_profile(request)
        if request.method == "POST" and path == "/v1/oauth/token/revoke":
            return self.revoke(request, self.claude)
        if request.method == "POST" and path == "/api/accounts/deviceauth/usercode":
            return 200, {"device_auth_id": "device-" + secrets.token_hex(8),
                         "user_code": "PEER-0001", "interval": "1"}
        if request.method == "POST" and path == "/api/accounts/deviceauth/token":
            # The user approves at once: the code the tool then trades at the token endpoint.
            code = "code-" + secrets.token_hex(8)
            with self.codex.lock:
                self.codex_codes.add(code)
            return 200, {"authorization_code": code, "code_challenge": "peer",
                         "code_verifier": "peer"}
        return 404, {"error": "not_found"}

    def bearer(self, request):
        value = request.headers.get("Authorization", "")
        return value[7:] if value.startswith("Bearer ") else ""

    def usage(self, request, vendor, answer):
        with vendor.lock:
            live = self.bearer(request) in vendor.live_access
        if not live:
            return 401, {"error": {"type": "authentication_error", "message": "token expired"}}
        return 200, answer

    def claude_profile(self, request):
        with self.claude.lock:
            live = self.bearer(request) in self.claude.live_access
        if not live:
            return 401, {"error": {"type": "authentication_error"}}
        return 200, {"account": {"uuid": CLAUDE_ACCOUNT, "email": "user@example.com",
                                 "has_claude_max": True, "has_claude_pro": False,
                                 "display_name": "Peer"},
                     "organization": {"uuid": CLAUDE_ORGANIZATION, "name": "Peer Organization",
                                      "organization_type": "claude_max",
                                      "rate_limit_tier": "default_claude_max_20x"}}

    def trade(self, request, vendor):
        form = request.form()
        request.refresh_token = form.get("refresh_token")
        if self.on_token:
            self.on_token(request)
        status, answer = self.judge(form, request, vendor)
        request.status = status
        request.judged_at = time.time()
        if self.after_token:
            self.after_token(request)
        return status, answer

    def judge(self, form, request, vendor):
        if vendor is self.codex and form.get("grant_type") == "authorization_code":
            with vendor.lock:
                known = form.get("code") in self.codex_codes
                self.codex_codes.discard(form.get("code"))
            if not known:
                return 400, {"error": "invalid_grant"}
            return 200, vendor.answer(*vendor.mint())
        if form.get("grant_type") != "refresh_token" or not request.refresh_token:
            return 400, {"error": "unsupported_grant_type"}
        if not vendor.redeem(request.refresh_token):
            if vendor is self.codex:
                return 401, json.loads((DATA / "codex-token-error-reused.json").read_text())
            return 400, {"error": "invalid_grant",
                         "error_description": "Refresh token not found or invalid"}
        return 200, vendor.answer(*vendor.mint())

    def revoke(self, request, vendor):
        token = request.form().get("token")
        with vendor.lock:
            vendor.live_refresh.discard(token)
            vendor.live_access.discard(token)
        return 200, {}

    def expire_access(self, vendor):
        with vendor.lock:
            vendor.live_access.clear()
