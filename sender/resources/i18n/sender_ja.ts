<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>音声なし</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>送信中: %1 · ORVA の一覧に通知できません: このコンピューターで mDNS サービス (avahi-daemon) が動いていません</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>送信中: %1 · ORVA の一覧に通知できません: %2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>送信中: %1 · このコンピューターの音声を取得できないため、音声なしで送信します: %2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>avahi-daemon を起動すると (sudo systemctl enable --now avahi-daemon)、同じネットワークの ORVA の一覧に表示されます。</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>通知できるまで ORVA の一覧には表示されません。avahi-daemon が動いているか、システムログにエラーがないかを確認してください。</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>共有ダイアログで選んだ画面</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>共有ダイアログで選んだウィンドウ</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>領域指定 (共有ダイアログで選んだ画面)</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>送信する画面</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>幅 </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>高さ </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>ORVA の入力リストに表示される名前です。空欄にすると「コンピューター名 - 画面 番号」を使います。</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>フレームレート</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>解像度</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>ネイティブ</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>1920×1080 より大きい画面は縮小して送ります（ネットワークの通信量が減ります）。</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>このコンピューターの音声も送る</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>コンピューターの起動時に自動で開始</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>詳細設定</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>この ORVA にだけ表示</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>すべての ORVA（空欄のまま）</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>受信する ORVA が動いているコンピューターの名前を入力すると、ほかの ORVA の一覧には表示されません。セキュリティ機能ではありません。アドレスを知っている OMT プログラムは引き続き受信できます。</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>macOS で画面を送るには「画面とシステムオーディオの録音」の許可が必要です。下のボタンを押し、システム設定で「ORVA Riradi Dezuro」をオンにしてから、このアプリをもう一度開いてください。</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>許可をリクエスト</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>システム設定を開く</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>システムの言語</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>ディスプレイ %1 (%2×%3)</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>ウィンドウ: %1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>範囲指定 (ディスプレイ %1)</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>ウィンドウ: %1 (開いていません)</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>自動起動を変更できません: %1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>停止中</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>静止画</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>静止画を送信中: 送信していたディスプレイ %1 の接続が切れました。再び接続されると送信を再開します。</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>静止画を送信中: 送信していたウィンドウ「%1」が閉じられました。同じタイトルのウィンドウが開くと送信を再開します。</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>静止画を送信中: 画面を取得できません: %1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>ディスプレイ %1 (未接続)</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>オンエア</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>送信中</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● ORVA に送出中 · オンエア</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● ORVA に送出中</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>送信を停止</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>送信を開始</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>開始できません: %1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>画面の取り込みに問題があります: %1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>送信中: %1 · 受信先 %2 · %3×%4 · %5 fps · %6 Mbps</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>ORVA でオンエア中</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>ORVA のプレビューに表示中</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>送信中: %1 · 受信する ORVA を待っています</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>「送信を開始」を押すと、同じネットワークにある ORVA の入力リストにこの画面が表示されます。</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>ORVA に表示されない場合: 両方のコンピューターが同じネットワークにあるか、ファイアウォールで「ORVA Riradi Dezuro」が許可されているかを確認してください。</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>接続を解除</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>この PC を ORVA アカウントから切断しますか？ ORVA の [マイデバイス] から消え、再び使うにはデバイス PIN をもう一度入力する必要があります。</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>自分の ORVA に接続</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA でこの PC の接続が解除されました。再び使うには、デバイス PIN をもう一度入力してください。</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>デバイス PIN を一度入力すると、この PC が ORVA の 入力を追加 › ORVA PC キャプチャ › [マイデバイス] に表示され、ORVA で選ぶとすぐに送信を開始します。</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>接続済み: ORVA アカウント</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>接続済み: %1 の ORVA</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>ORVA の 設定 › マイデバイス にある 8 文字のデバイス PIN（QR コードの横にある 6 文字の接続コードとは別です）</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA がこの PC を受信しています。ORVA で入力を削除すると、送信前の状態に戻ります。</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA がデバイス一覧を表示しています（数秒ごとにこの画面の小さなプレビューを送ります）。</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>ORVA でこの PC を選ぶと、すぐに送信を開始します。同じネットワーク内でのみ使えます。</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>ORVA サーバーに接続しています…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>接続中…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>このコンピューターの画面を Open Media Transport (OMT) で同じネットワークの ORVA に送ります。</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>送信を開始</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>送信を停止</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>ORVA に送出中 (受信先: %1)</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>送信中 (受信先: %1)</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>静止画 (ディスプレイ切断)</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>静止画 (ウィンドウが閉じられました)</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>静止画 (画面を取得できません)</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>ORVA に送出中: ORVA がこの PC を選びました。</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>デバイス PIN は 8 文字です（数字の 0・1 と文字の O・I・L は使いません）。</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>ORVA サーバーが時間内に応答しませんでした。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>ORVA サーバーに接続できません。インターネット接続を確認してください。</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>ORVA サーバーエラー (%1)</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>この PIN のアカウントはありません。ORVA の 設定 › マイデバイス にある 8 文字のデバイス PIN を確認してください。</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>このアカウントに接続されたデバイスが多すぎます。ORVA の 設定 › マイデバイス で使っていないデバイスを解除してください。</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>試行回数が多すぎます。%1 分後にもう一度お試しください。</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>この PC に接続情報を保存できません: %1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA がこの PC を選びましたが、送信を開始できません: %1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 は使用できるアドレスではありません</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 は暗号化されておらず、この PC 上にもありません</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1: %2 のアドレスしか使えません</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>ORVA サーバーのアドレスはデバイスキーを送るには安全ではありません: %1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>ORVA リレーのアドレスはこのデバイスにとって安全ではありません: %1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>プロキシ %1 が接続を拒否しました。</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407: 認証情報が必要です</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403: 許可されていません</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>プロキシ %1 が接続を拒否しました (%2)。</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>このプログラムはプロキシ %1 を使えません (%2 で設定)。</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>プロキシ %1 に接続できません。プロキシの設定を確認してください。</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - 画面 %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>サウンドサーバーに接続できません (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>サウンドサーバーが出力デバイスのモニターを開きません</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>サウンドサーバーが応答しません</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>既定の出力デバイスのモニターを開けません (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>オーディオ形式を開けません (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>キャプチャを開始できません (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>サウンドサーバーが停止しました</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>サウンドサーバーが接続を受け付けません</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>そのデバイスまたはサーバーがありません</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>サウンドサーバーが録音を打ち切りました</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>サウンドサーバーがアクセスを拒否しています</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>サウンドサーバーが時間内に応答しませんでした</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>サウンドサーバーとの接続が切れました (%1)。再接続しています…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>録音が途切れました (%1)。もう一度開いています…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>システムの音声を送るには PulseAudio または PipeWire が必要です</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>プロセスループバックを開始できません (%1、Windows 10 2004 以降が必要)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>Windows オーディオが応答しません</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>プロセスループバックデバイスを開けません (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>Windows オーディオがプロセスループバックデバイスを開きません</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>既定の出力デバイスを開けません (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>オーディオデバイスが取り外されたか変更されました</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>Windows オーディオサービスが実行されていません</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>デバイスがこのオーディオ形式を受け付けません</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>別のプログラムがデバイスを占有しています</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>出力デバイスがありません</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>このデバイスからは音を録音できません</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>Windows オーディオのエラー</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>セッションバスに接続できないため、画面共有ポータルを使えません</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>画面共有のストリームが切れました。再接続しています… (%1)</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>画面共有のストリームが切れ、再接続できません: %1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>選択した範囲が共有画面 (%1×%2) からはみ出しているため、画面内の部分だけを送信します</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>選択した範囲が共有画面 (%1×%2) の外にあるため、最後の画像を送信し続けます</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>PipeWire の画面ストリームを開けません: %1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>セッションバスに接続できないため、画面共有ポータルを使えません</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>画面共有ポータル (org.freedesktop.portal.ScreenCast) がありません: %1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>このデスクトップの画面共有ではウィンドウを選べません</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>このデスクトップの画面共有では画面を選べません</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>画面共有ポータルのエラー: %1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>画面共有がキャンセルされました</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>デスクトップが画面共有を拒否しました</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>画面共有ポータルが送信する画面を渡しませんでした</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>デスクトップが画面共有を終了しました</translation>
    </message>
</context>
</TS>
