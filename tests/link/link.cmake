# The send path and the reply dispatcher alone, on the link library without a window.
radiosetup_test(link_dispatch rs_link)
radiosetup_test(link_protocol rs_link)
