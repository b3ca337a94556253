"""The request loop the layout-load scripts share: a client holds one
keep-alive connection (from a source address of its choice), opens it again
after the server dropped it, and answers each request with its status, or
None when no reply came."""
import http.client


class KeepAliveClient:
    def __init__(self, port, source=None, timeout=10):
        self.port, self.source, self.timeout = port, source, timeout
        self.connection = None

    def get(self, target):
        try:
            if self.connection is None:
                self.connection = http.client.HTTPConnection(
                    "127.0.0.1", self.port, timeout=self.timeout,
                    source_address=(self.source, 0) if self.source else None)
            self.connection.request("GET", target)
            response = self.connection.getresponse()
            response.read()
            if response.will_close:
                self.close()
            return response.status
        except (OSError, http.client.HTTPException):
            self.close()
            return None

    def close(self):
        if self.connection is not None:
            self.connection.close()
        self.connection = None
