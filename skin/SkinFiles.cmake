# The skin package's files: exactly the three layouts and the thirteen images, at the
# archive's root. The art sources in art/ are not part of it. The launcher's package and the
# benchmarks' copy are packed from this one list.
set(MICROCLIENT_SKIN_FILE_NAMES
  login.xml loginWebWnd.xml playGameWindow.xml
  loginBg.png
  minimize_n.png minimize_h.png minimize_p.png
  close_n.png close_h.png close_p.png
  PlayGameBg.png
  kefubtn.png refreshbtn.png minibtn.png maxbtn.png closebtn.png)
