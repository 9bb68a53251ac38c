a /* x // y */ b
c */ d <!-- e --> "http://x"
ðŸ˜€ ÿ
